/* Fuzzes the frame scan over arbitrary bytes, twice: once over the whole input
 * as one buffer and once through a small read window, so that every window
 * edge falls somewhere new. Any read outside the input is an AddressSanitizer
 * report; any difference between the two scans is a crash. */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "Scan.h"

typedef struct {
    const uint8_t *data;
    size_t size;
} Memory;

static int ReadMemory(void *context, uint64_t offset, uint8_t *dst, size_t n)
{
    const Memory *m = context;
    if (offset > m->size || n > m->size - offset)
        abort(); /* the scan asked for bytes past the end of the file */
    memcpy(dst, m->data + offset, n);
    return 0;
}

static int SameOutcome(const ProbeOutcome *a, const ProbeOutcome *b)
{
    if (a->averageBitrate != b->averageBitrate || a->flags != b->flags ||
        a->playTime != b->playTime)
        return 0;
    return memcmp(a->histogram, b->histogram, sizeof a->histogram) == 0;
}

int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ProbeOutcome whole;
    const int wholeResult = ProbeScanBuffer(data, size, &whole);

    size_t capacity = 8 + size % 61;
    if (capacity > size)
        capacity = size;
    /* Exactly as large as asked for, so that a read past it is caught. */
    uint8_t *window = malloc(capacity ? capacity : 1);
    if (window == NULL)
        return 0;
    Memory memory = {data, size};
    const ProbeSource source = {size, ReadMemory, &memory, window, capacity};
    ProbeOutcome windowed;
    const int windowedResult = ProbeScan(&source, &windowed);
    free(window);

    if (wholeResult != windowedResult || wholeResult == 1 || !SameOutcome(&whole, &windowed))
        abort();
    return 0;
}
