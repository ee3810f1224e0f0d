/* MP3Probe: walks the MPEG-1 Layer III frames of one file.
 *
 * The program loads this library by name at run time and resolves the one
 * export below; nothing is kept between calls and no thread is started. */
#ifndef MP3PROBE_H
#define MP3PROBE_H

#include <stdint.h>

#if defined(_WIN32) && defined(_M_IX86)
#define MP3PROBE_CALL __stdcall
#else
#define MP3PROBE_CALL
#endif

#if defined(_WIN32)
#define MP3PROBE_API __declspec(dllexport)
#else
#define MP3PROBE_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes. */
#define MP3PROBE_ANALYSED 0   /* all outputs set */
#define MP3PROBE_UNREADABLE 1 /* outputs 0, histogram left as it was */
#define MP3PROBE_NO_FRAMES 2  /* no valid frame or a free-format frame met:
                                 outputs 0, histogram holds the frames
                                 counted before the scan stopped */

/* Analyses the file at path (bytes as the file system takes them).
 * averageBitrate: bits per second; flags: 1 = the bitrate index changed
 * between two valid frames, 2 = a valid frame has side-information bits
 * set, both may be set; playTime: whole seconds; histogram: 16 counters,
 * valid frames per bitrate index. The caller owns every buffer. */
MP3PROBE_API int32_t MP3PROBE_CALL GetMP3Probe(const char *path, int32_t *averageBitrate,
                                               int32_t *flags, int32_t *playTime,
                                               int32_t *histogram);

#ifdef __cplusplus
}
#endif

#endif
