#include "Scan.h"

#include <string.h>

#include "MP3Probe.h"

/* Step results. */
enum { GO_ON = 0, END_OF_DATA = 5, NO_VALID_HEADER = 6, READ_FAILED = -1 };

/* Header, CRC and the first side-information byte lie within this many bytes
 * of the frame start, so a window that holds them lets every step read from
 * it without another fetch. */
enum { REACH = 8 };

/* ISO/IEC 11172-3, Layer III, in bits per second. Indexes 0 (free format)
 * and 15 (forbidden) never reach a length computation. */
static const uint32_t kBitrates[16] = {0,      32000,  40000,  48000,  56000,  64000,
                                       80000,  96000,  112000, 128000, 160000, 192000,
                                       224000, 256000, 320000, 0};
static const uint32_t kSampleRates[4] = {44100, 48000, 32000, 0};

typedef struct {
    int protectionBit; /* 1: no CRC after the header */
    unsigned bitrateIndex;
    unsigned sampleRateIndex;
    unsigned padding;
} FrameHeader;

typedef struct {
    const ProbeSource *source;
    const uint8_t *bytes; /* the window: file bytes [base, base + len) */
    uint64_t base;
    size_t len;
    uint64_t size;
    uint64_t last; /* last valid position; only used when size > 0 */
    uint64_t pos;
    FrameHeader header; /* of the last valid header seen */
} Scan;

/* Makes the window hold the bytes from pos up to REACH bytes further or to
 * the end of the file, whichever comes first. */
static int Cover(Scan *s, uint64_t pos)
{
    const uint64_t end = s->base + s->len;
    if (pos >= s->base && pos < end && (end == s->size || pos + REACH <= end))
        return GO_ON;
    const ProbeSource *src = s->source;
    if (src == NULL || pos >= s->size)
        return READ_FAILED;
    uint64_t want = s->size - pos;
    if (want > src->capacity)
        want = src->capacity;
    if (src->read(src->context, pos, src->window, (size_t)want) != 0)
        return READ_FAILED;
    s->bytes = src->window;
    s->base = pos;
    s->len = (size_t)want;
    return GO_ON;
}

static int FindNextSync(Scan *s)
{
    while (s->size > 0 && s->pos < s->last) {
        if (Cover(s, s->pos) != GO_ON)
            return READ_FAILED;
        /* Pairs whose second byte is still in the window; Cover leaves at
         * least two bytes from pos, and the window never passes the last
         * position, so i + 1 stays inside both. */
        const uint8_t *w = s->bytes;
        const size_t stop = s->len - 1;
        size_t i = (size_t)(s->pos - s->base);
        while (i < stop) {
            const uint8_t *ff = memchr(w + i, 0xFF, stop - i);
            if (ff == NULL)
                break;
            i = (size_t)(ff - w);
            if ((w[i + 1] & 0xF0) == 0xF0) {
                s->pos = s->base + i;
                return s->pos + 2 <= s->last ? GO_ON : END_OF_DATA;
            }
            ++i;
        }
        s->pos = s->base + stop;
    }
    return END_OF_DATA;
}

static int DecodeFrameHeader(Scan *s)
{
    if (s->last - s->pos + 1 < 4)
        return END_OF_DATA;
    if (Cover(s, s->pos) != GO_ON)
        return READ_FAILED;
    const uint8_t *h = s->bytes + (s->pos - s->base);
    const unsigned b1 = h[1];
    const unsigned b2 = h[2];
    const unsigned id = (b1 >> 3) & 1;
    const unsigned layer = (b1 >> 1) & 3;
    const unsigned bitrateIndex = b2 >> 4;
    const unsigned sampleRateIndex = (b2 >> 2) & 3;
    if (id == 0 || sampleRateIndex == 3 || layer != 1 || bitrateIndex == 15)
        return NO_VALID_HEADER;
    s->header.protectionBit = (int)(b1 & 1);
    s->header.bitrateIndex = bitrateIndex;
    s->header.sampleRateIndex = sampleRateIndex;
    s->header.padding = (b2 >> 1) & 1;
    return GO_ON;
}

static int ReadSideInfoByte(Scan *s, uint8_t *value)
{
    const unsigned offset = s->header.protectionBit ? 4 : 6; /* behind the CRC */
    if (s->last - s->pos + 1 < offset + 2)
        return END_OF_DATA;
    if (Cover(s, s->pos) != GO_ON)
        return READ_FAILED;
    *value = s->bytes[s->pos - s->base + offset];
    return GO_ON;
}

static int Run(Scan *s, ProbeOutcome *out)
{
    memset(out, 0, sizeof *out);
    uint32_t frames = 0;
    uint32_t total = 0;
    int changed = 0;
    int sideInfo = 0;

    for (;;) {
        int rc = FindNextSync(s);
        if (rc == READ_FAILED)
            return MP3PROBE_UNREADABLE;
        if (rc == END_OF_DATA)
            break;
        const unsigned previousIndex = s->header.bitrateIndex;
        rc = DecodeFrameHeader(s);
        if (rc == READ_FAILED)
            return MP3PROBE_UNREADABLE;
        if (rc == END_OF_DATA)
            break;
        if (rc == NO_VALID_HEADER) {
            ++s->pos;
            continue;
        }
        if (s->header.bitrateIndex == 0)
            return MP3PROBE_NO_FRAMES;
        if (frames > 0 && s->header.bitrateIndex != previousIndex)
            changed = 1;
        uint8_t side = 0;
        rc = ReadSideInfoByte(s, &side);
        if (rc == READ_FAILED)
            return MP3PROBE_UNREADABLE;
        if (rc == END_OF_DATA)
            break;
        if ((side & 0x8F) != 0)
            sideInfo = 1;
        const uint32_t length =
            (uint32_t)(144.0 * kBitrates[s->header.bitrateIndex] /
                       kSampleRates[s->header.sampleRateIndex]) +
            s->header.padding;
        s->pos += length;
        total += length;
        ++frames;
        ++out->histogram[s->header.bitrateIndex];
    }

    if (frames == 0)
        return MP3PROBE_NO_FRAMES;
    const double rate = kSampleRates[s->header.sampleRateIndex];
    const double seconds = ((double)frames * 1152.0) / rate;
    out->averageBitrate = (int32_t)(((double)total * 8.0) / seconds);
    out->playTime = (int32_t)seconds;
    out->flags = (changed ? 1 : 0) + (sideInfo ? 2 : 0);
    return MP3PROBE_ANALYSED;
}

int ProbeScan(const ProbeSource *source, ProbeOutcome *outcome)
{
    if (source->capacity < REACH && source->capacity < source->size)
        return MP3PROBE_UNREADABLE;
    Scan s = {0};
    s.source = source;
    s.size = source->size;
    s.last = s.size - 1;
    return Run(&s, outcome);
}

int ProbeScanBuffer(const uint8_t *data, size_t size, ProbeOutcome *outcome)
{
    Scan s = {0};
    s.bytes = data;
    s.len = size;
    s.size = size;
    s.last = s.size - 1;
    return Run(&s, outcome);
}
