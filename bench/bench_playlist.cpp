// Reading a 100,000-line playlist into the real model and list view, against
// a bare read-and-split of the same file.
#include "BenchSupport.h"
#include "platform/Clock.h"
#include "playlist/Playlists.h"

#include <QApplication>
#include <QListView>
#include <QTemporaryDir>
#include <memory>

using namespace kiva;

// Writes a playlist of 100,000 lines and loads it seven times, each time into a new list with a
// visible view, timing the load together with layout and painting. A plain read and split of the
// same file gives the time to compare with. Every load is checked for completeness, and one short
// load fails all the verdicts. Memory is measured around the first load only, as later ones could
// reuse memory already held by the process.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("big.txt"));
    constexpr int kLines = 100000;
    // Built apart from the file's raw UTF-8 bytes, so that comparing it with the last loaded song
    // also checks the decoding of the umlaut. It comes out as Interpret 599, Album 41, number
    // 99999, priority 3.
    const QString lastLine = QStringLiteral("/home/user/Music/Interpret %1/Album %2/%3 - Titel mit ümlaut.mp3:%4")
                                 .arg((kLines - 1) % 700)
                                 .arg((kLines - 1) % 53)
                                 .arg(kLines - 1)
                                 .arg((kLines - 1) % 6);
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        QByteArray out;
        for (int i = 0; i < kLines; ++i) {
            out += "/home/user/Music/Interpret " + QByteArray::number(i % 700) + "/Album "
                   + QByteArray::number(i % 53) + "/" + QByteArray::number(i)
                   + " - Titel mit \xc3\xbc" "mlaut.mp3:" + QByteArray::number(i % 6) + "\r\n";
        }
        f.write(out);
    }

    const int runs = 7;
    // Each run loads into a fresh list and view, as the program does at start.
    platform::SystemClock clock;
    TextLine status;
    QString result;
    bool loadedAll = true;
    std::vector<double> times;
    double rssBefore = 0;
    double rssAfter = 0;
    for (int i = 0; i < runs; ++i) {
        // The first load, in a process that has held no list yet, shows the memory.
        if (i == 0)
            rssBefore = bench::residentMegabytes();
        auto lists = std::make_unique<Playlists>(clock, status);
        // Declared after the list, so it is destroyed first and never outlives the model and
        // selection it points to.
        auto view = std::make_unique<QListView>();
        view->setModel(&lists->view(1));
        view->setSelectionModel(&lists->selection(1));
        // Lets the view take one row's size for all rows instead of measuring 100,000 of them.
        view->setUniformItemSizes(true);
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view->resize(500, 600);
        view->show();
        // Shows and paints the empty view before the clock starts, so that opening the window is
        // not counted as loading.
        QApplication::processEvents();
        const auto t0 = bench::Clock::now();
        result = lists->FuncReadPlaylistAndDisplay(file, true, 1);
        QApplication::processEvents(); // lets the view lay out and paint
        times.push_back(bench::secondsSince(t0));
        // A load that stopped early would be fast for nothing.
        loadedAll = loadedAll && lists->SongList.size() == kLines && lists->TitleList.size() == kLines
                    && lists->view(1).count() == kLines && view->model()->rowCount() == kLines
                    && lists->SongList.back() == lastLine;
        // Read while list and view still exist; both were created after the first reading, so the
        // difference includes them.
        if (i == 0)
            rssAfter = bench::residentMegabytes();
    }
    std::sort(times.begin(), times.end());
    const double load = times[times.size() / 2];

    qsizetype bareLines = 0;
    const double bare = bench::medianSeconds(runs, [&] {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return;
        // Each line, the last one too, ends in a line break, so the split gives 100,001 pieces,
        // the last one empty.
        const QList<QByteArray> lines = f.readAll().split('\n');
        bareLines = lines.size();
    });

    std::printf("playlist read, 100,000 lines (%lld bytes split into %lld pieces)\n",
                static_cast<long long>(QFile(file).size()), static_cast<long long>(bareLines));
    std::printf("  bare read-and-split:          %8.1f ms\n", bare * 1000);
    std::printf("  FuncReadPlaylistAndDisplay:   %8.1f ms  (%s)\n", load * 1000,
                qPrintable(result.section(QStringLiteral("  "), -1)));
    std::printf("  ratio read-and-display/bare:  %8.2f x\n", load / bare);
    std::printf("  resident memory: %.1f MB before, %.1f MB after, %.1f MB extra\n", rssBefore,
                rssAfter, rssAfter - rssBefore);
    bench::verdict("every run loaded and showed all 100,000 songs", loadedAll);
    bench::verdict("read-and-display within 3x of bare read-and-split", loadedAll && load <= 3 * bare);
    bench::verdict("read-and-display under 150 ms", loadedAll && load < 0.150);
    bench::verdict("under 60 MB extra resident memory", loadedAll && rssAfter - rssBefore < 60);
    return 0;
}
