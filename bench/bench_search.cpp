// A full-text quick search over 100,000 titles that finds nothing, so that
// every title is compared, against a plain case-insensitive contains loop
// over the same titles.
#include "BenchSupport.h"
#include "SilentDialogs.h"
#include "platform/Clock.h"
#include "playlist/Playlists.h"
#include "search/QuickSearch.h"

#include <QCoreApplication>
#include <ctime>

using namespace kiva;

namespace {

struct Lists {
    platform::SystemClock clock;
    TextLine status;
    bench::SilentDialogs dialogs;
    Playlists playlists{clock, status};
    QuickSearch search{playlists, status, dialogs};
};

// The CPU time of this thread, in seconds: what a run costs on a machine
// that other work does not share.
double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct Times {
    double wall = 0;
    double cpu = 0;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs both in turns, so that a busy machine slows both alike; medians.
template <typename A, typename B>
std::pair<Times, Times> medianPair(int runs, A &&a, B &&b)
{
    std::vector<double> wall[2];
    std::vector<double> cpu[2];
    const auto timed = [&](int k, auto &&f) {
        const double c0 = threadSeconds();
        const auto t0 = bench::Clock::now();
        f();
        wall[k].push_back(bench::secondsSince(t0));
        cpu[k].push_back(threadSeconds() - c0);
    };
    for (int i = 0; i < runs; ++i) {
        timed(0, a);
        timed(1, b);
    }
    return {{median(wall[0]), median(cpu[0])}, {median(wall[1]), median(cpu[1])}};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = 100000;
    const int runs = 21;
    const QString needle = QStringLiteral("Zauberberg");

    struct Kind {
        const char *name;
        const char *title; // %1: artist number, %2: song number
    };
    for (const Kind &kind : {Kind{"ASCII titles", "Interpret %1 - Ein ziemlich langer Liedtitel Nummer %2"},
                             Kind{"titles with umlauts", "Künstler %1 - Über den Wolken, Straßenlied Nummer %2"}}) {
        Lists l;
        QStringList songs;
        songs.reserve(count);
        for (int i = 0; i < count; ++i)
            songs << QStringLiteral("/home/user/Musik/Album %1/").arg(i % 700)
                         + QString::fromUtf8(kind.title).arg(i % 500).arg(i) + QStringLiteral(".mp3:5");
        l.playlists.SongList = songs;
        l.playlists.FuncDisplayPlaylist(true, 1);
        const QStringList &titles = l.playlists.TitleList;

        qsizetype visited = 0;
        qsizetype loopHits = 0;
        const auto [search, loop] = medianPair(
            runs, [&] { l.search.PrcQuickSearch(needle, QuickSearch::kFulltext, false); },
            [&] {
                visited = 0;
                loopHits = 0;
                for (const QString &t : titles) {
                    ++visited;
                    loopHits += t.contains(needle, Qt::CaseInsensitive);
                }
            });

        // The work: nothing found and nothing selected, and a text only the
        // last title holds is found there, so no title is left out.
        const bool nothingFound = l.status.text() == QStringLiteral("Kein Suchergebnis für \"Zauberberg\"!")
                                  && l.playlists.selectedRows(1).isEmpty() && l.search.NextSearchStart == 0
                                  && loopHits == 0;
        l.search.PrcQuickSearch(QStringLiteral("NUMMER %1").arg(count - 1), QuickSearch::kFulltext, false);
        const bool lastReached = l.playlists.selectedRows(1) == QList<int>{count - 1};
        const bool work = nothingFound && lastReached && visited == count;

        std::printf("quick search, full text, %d %s, no hit (median of %d)\n", count, kind.name, runs);
        std::printf("                                            CPU time   wall time\n");
        std::printf("  contains(..., Qt::CaseInsensitive) loop: %8.2f ms %8.2f ms\n", loop.cpu * 1000,
                    loop.wall * 1000);
        std::printf("  PrcQuickSearch:                          %8.2f ms %8.2f ms\n", search.cpu * 1000,
                    search.wall * 1000);
        std::printf("  ratio search/loop:                       %8.2f x  %8.2f x\n", search.cpu / loop.cpu,
                    search.wall / loop.wall);
        std::printf("  work: %s, last title found at %d, loop visited %lld titles\n",
                    nothingFound ? "nothing found" : "SOMETHING FOUND",
                    l.playlists.selectedRows(1).value(0, -1) + 1, static_cast<long long>(visited));
        bench::verdict("search within 1.5x of the contains loop (CPU time)", search.cpu <= 1.5 * loop.cpu);
        bench::verdict("search under 20 ms (CPU time)", search.cpu < 0.020);
        bench::verdict("nothing found, every title visited", work);
    }
    return 0;
}
