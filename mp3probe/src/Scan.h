/* The frame scan, apart from where its bytes come from, so that the same
 * code runs over a file, over a buffer in memory and under the fuzzer. */
#ifndef MP3PROBE_SCAN_H
#define MP3PROBE_SCAN_H

#include <stddef.h>
#include <stdint.h>

/* Copies n bytes at a file offset into dst; 0 on success, anything else when
 * they cannot be had. */
typedef int (*ProbeReadFn)(void *context, uint64_t offset, uint8_t *dst, size_t n);

/* A file of `size` bytes that the scan pulls in window by window. The window
 * must hold at least 8 bytes, or the whole file when it is smaller. */
typedef struct {
    uint64_t size;
    ProbeReadFn read;
    void *context;
    uint8_t *window;
    size_t capacity;
} ProbeSource;

typedef struct {
    int32_t averageBitrate;
    int32_t flags;
    int32_t playTime;
    uint32_t histogram[16];
} ProbeOutcome;

/* Both return the result code of GetMP3Probe; on 1 the outcome is not
 * meaningful. */
int ProbeScan(const ProbeSource *source, ProbeOutcome *outcome);
int ProbeScanBuffer(const uint8_t *data, size_t size, ProbeOutcome *outcome);

#endif
