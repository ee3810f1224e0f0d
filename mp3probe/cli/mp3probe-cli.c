/* Prints what the library finds in each file, one line per file:
 *   <file>: result R, average bitrate B, flags F, play time S, frames I:N ...
 * where I:N lists the bitrate indexes that have frames and their counts.
 * Exits 0 when every file was analysed, 1 when one was not, 2 on misuse. */
#include <stdio.h>

#include "MP3Probe.h"

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s FILE...\n", argv[0]);
        return 2;
    }
    int status = 0;
    for (int a = 1; a < argc; ++a) {
        int32_t bitrate = 0, flags = 0, seconds = 0;
        int32_t histogram[16] = {0};
        const int32_t result = GetMP3Probe(argv[a], &bitrate, &flags, &seconds, histogram);
        printf("%s: result %d, average bitrate %d, flags %d, play time %d, frames", argv[a],
               (int)result, (int)bitrate, (int)flags, (int)seconds);
        for (int i = 0; i < 16; ++i) {
            if (histogram[i] != 0)
                printf(" %d:%d", i, (int)histogram[i]);
        }
        putchar('\n');
        if (result != MP3PROBE_ANALYSED)
            status = 1;
    }
    return status;
}
