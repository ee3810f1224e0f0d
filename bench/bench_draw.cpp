// The weighted draw on a full-size list where nearly every song is never
// accepted: how long one try takes.
#include "BenchSupport.h"
#include "platform/Random.h"
#include "playback/RandomPick.h"

#include <QCoreApplication>
#include <QStringList>

using namespace kiva;

// Builds 32767 playlist lines of which 328 end in priority 5 and the others in 0, then times 20000
// weighted draws over them as one block. The clock is read just before and just after the loop,
// and each draw reports how many tries it used. Time divided by the summed tries gives the cost of
// one try, which is what the verdict judges.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList lines;
    const int count = 32767;
    for (int i = 0; i < count; ++i) {
        const char priority = (i % 100 == 0) ? '5' : '0'; // 1 % can be accepted
        lines << QStringLiteral("/home/user/Music/Interpret %1/Album/%2 - Titel.mp3:%3")
                     .arg(i % 500)
                     .arg(i)
                     .arg(QLatin1Char(priority));
    }
    platform::SystemRandom random;
    long long tries = 0;
    int timeouts = 0;
    const int draws = 20000;
    const auto t0 = bench::Clock::now();
    for (int i = 0; i < draws; ++i) {
        const WeightedDraw d = drawWeighted(lines, random);
        // The summed tries are the divisor for the per-try figure, so any fixed cost of a draw is
        // spread over its tries.
        tries += d.tries;
        if (d.outcome == WeightedDraw::Outcome::TimedOut)
            ++timeouts;
    }
    const double seconds = bench::secondsSince(t0);
    const double perTry = seconds / double(tries);
    std::printf("weighted draw, %d songs, 99 %% priority 0\n", count);
    std::printf("  %d draws, %lld tries, %d timed out after 100 tries\n", draws, tries, timeouts);
    std::printf("  per try:  %8.3f us\n", perTry * 1e6);
    std::printf("  per draw: %8.3f us\n", seconds / draws * 1e6);
    bench::verdict("one try well under a millisecond (< 10 us)", perTry < 10e-6);
    return 0;
}
