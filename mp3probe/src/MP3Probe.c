#define _POSIX_C_SOURCE 200809L

#include "MP3Probe.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Scan.h"

/* Bytes are brought in through one window per call rather than one buffer of
 * the file's size: every fresh page of a large buffer costs more to touch
 * than scanning it does. The scan sees the same bytes either way. */
enum { WINDOW_BYTES = 256 * 1024 };

typedef struct {
    int fd;
    uint8_t *window;
    uint64_t size;
} OpenFile;

static int ReadAt(void *context, uint64_t offset, uint8_t *dst, size_t n)
{
    const OpenFile *f = context;
    while (n > 0) {
        const ssize_t got = pread(f->fd, dst, n, (off_t)offset);
        if (got < 0 && errno == EINTR)
            continue;
        /* 0 means the file shrank since it was measured: it can no longer be
         * read completely. */
        if (got <= 0)
            return -1;
        dst += got;
        offset += (uint64_t)got;
        n -= (size_t)got;
    }
    return 0;
}

static void CloseFile(OpenFile *f)
{
    free(f->window);
    close(f->fd);
}

/* Opens the file and measures it; its bytes follow as the scan asks. */
static int ReadWholeFile(const char *path, OpenFile *f)
{
    if (path == NULL)
        return MP3PROBE_UNREADABLE;
    /* Non-blocking only so that opening a FIFO cannot hang; it is rejected
     * below like every file whose size means nothing. */
    f->fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (f->fd < 0)
        return MP3PROBE_UNREADABLE;
    f->window = NULL;
    struct stat st;
    /* Positions and totals are 32-bit, as in the format this library was
     * written for; a larger file cannot be held. */
    if (fstat(f->fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
        (uint64_t)st.st_size > UINT32_MAX) {
        close(f->fd);
        return MP3PROBE_UNREADABLE;
    }
    f->size = (uint64_t)st.st_size;
    if (f->size > 0) {
        f->window = malloc(f->size < WINDOW_BYTES ? (size_t)f->size : WINDOW_BYTES);
        if (f->window == NULL) {
            close(f->fd);
            return MP3PROBE_UNREADABLE;
        }
        (void)posix_fadvise(f->fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    return MP3PROBE_ANALYSED;
}

MP3PROBE_API int32_t MP3PROBE_CALL GetMP3Probe(const char *path, int32_t *averageBitrate,
                                               int32_t *flags, int32_t *playTime,
                                               int32_t *histogram)
{
    if (averageBitrate)
        *averageBitrate = 0;
    if (flags)
        *flags = 0;
    if (playTime)
        *playTime = 0;

    OpenFile file;
    if (ReadWholeFile(path, &file) != MP3PROBE_ANALYSED)
        return MP3PROBE_UNREADABLE;

    const size_t capacity = file.size < WINDOW_BYTES ? (size_t)file.size : WINDOW_BYTES;
    const ProbeSource source = {file.size, ReadAt, &file, file.window, capacity};
    ProbeOutcome outcome;
    const int result = ProbeScan(&source, &outcome);
    CloseFile(&file);
    if (result == MP3PROBE_UNREADABLE)
        return result;

    if (histogram) {
        for (int i = 0; i < 16; ++i)
            histogram[i] = (int32_t)outcome.histogram[i];
    }
    if (result == MP3PROBE_ANALYSED) {
        if (averageBitrate)
            *averageBitrate = outcome.averageBitrate;
        if (flags)
            *flags = outcome.flags;
        if (playTime)
            *playTime = outcome.playTime;
    }
    return result;
}
