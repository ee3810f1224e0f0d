// Building and updating a playlist from a generated music tree of 30,000
// files (24,000 songs) in 3,300 folders, against `find` on the same tree;
// the build of a mixed tree of as many files, a third of its songs in the
// other formats, against `find` for every song extension; the update after
// the whole tree moved against the build of the moved tree; and the
// playlist sort against std::sort.
#include "BenchSupport.h"
#include "platform/Clock.h"
#include "playlist/MusicFolders.h"
#include "playlist/PlaylistBuild.h"
#include "playlist/Playlists.h"
#include "playlist/SongSort.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

using namespace kiva;

namespace {

constexpr int kArtists = 300;
constexpr int kAlbumsPerArtist = 10;
constexpr int kSongsPerAlbum = 8;

bool touch(const QString &file)
{
    const int fd = ::open(QFile::encodeName(file).constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// The extension of song n: MP3, every tenth in upper case; in a mixed tree
// every third song is of another format, in turn.
QString extensionOf(int n, bool mixed)
{
    static const QStringList kOthers = {QStringLiteral("flac"), QStringLiteral("opus"), QStringLiteral("oga"),
                                        QStringLiteral("m4a"),  QStringLiteral("aac"),  QStringLiteral("wav"),
                                        QStringLiteral("aiff"), QStringLiteral("FLAC"), QStringLiteral("ogg")};
    if (mixed && n % 3 == 0)
        return kOthers[(n / 3) % kOthers.size()];
    return n % 10 == 0 ? QStringLiteral("MP3") : QStringLiteral("mp3");
}

// 300 artists with 10 albums each: 3,300 folders. Every album holds 8 songs,
// a cover and a text file.
bool makeTree(const QString &root, bool mixed = false)
{
    for (int a = 0; a < kArtists; ++a) {
        const QString artist = root + QStringLiteral("/Interpret %1 Bänd").arg(a, 3, 10, QLatin1Char('0'));
        for (int b = 0; b < kAlbumsPerArtist; ++b) {
            const QString album = artist + QStringLiteral("/Album %1 (Live)").arg(b);
            if (!QDir().mkpath(album))
                return false;
            QStringList names = {QStringLiteral("cover.jpg"), QStringLiteral("info.txt")};
            for (int s = 0; s < kSongsPerAlbum; ++s) {
                const int n = (a * kAlbumsPerArtist + b) * kSongsPerAlbum + s;
                names << QStringLiteral("%1 - Titel Nummer %2.%3")
                             .arg(s + 1, 2, 10, QLatin1Char('0'))
                             .arg(n)
                             .arg(extensionOf(n, mixed));
            }
            for (const QString &name : names)
                if (!touch(album + QLatin1Char('/') + name))
                    return false;
        }
    }
    return true;
}

// `find` for the names a build takes: "-iname *.mp3 -o -iname *.wma ...".
QStringList findSongs(const QString &root)
{
    QStringList args{root, QStringLiteral("(")};
    for (const std::string_view marker : kSongMarkers) {
        if (args.size() > 2)
            args << QStringLiteral("-o");
        args << QStringLiteral("-iname") << QStringLiteral("*") + QString::fromLatin1(marker.data(), qsizetype(marker.size()));
    }
    return args << QStringLiteral(")");
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("Musik"));
    const QString mixedRoot = dir.filePath(QStringLiteral("Gemischt"));
    if (!makeTree(root) || !makeTree(mixedRoot, true)) {
        std::printf("cannot create the trees\n");
        return 1;
    }
    const int runs = 5;

    // `find`, output discarded; the first run warms the cache for everyone.
    const auto runFind = [&] {
        QProcess find;
        find.setStandardOutputFile(QProcess::nullDevice());
        find.start(QStringLiteral("find"), {root, QStringLiteral("-iname"), QStringLiteral("*.mp3")});
        find.waitForFinished(-1);
    };
    runFind();
    qsizetype found = 0;
    {
        QProcess find;
        find.start(QStringLiteral("find"), {root, QStringLiteral("-iname"), QStringLiteral("*.mp3")});
        find.waitForFinished(-1);
        found = find.readAllStandardOutput().count('\n');
    }
    const double findTime = bench::medianSeconds(runs, runFind);

    // The build and the update as the main window runs them: into the real
    // model behind a shown list view, with the status line repainted for
    // every progress text.
    platform::SystemClock clock;
    TextLine status;
    Playlists lists(clock, status);
    QLineEdit statusField;
    QObject::connect(&status, &TextLine::textChanged, &statusField, [&](const QString &t, bool now) {
        statusField.setText(t);
        if (now)
            statusField.repaint();
    });
    statusField.show();
    QListView view;
    view.setModel(&lists.view(1));
    view.setSelectionModel(&lists.selection(1));
    view.setUniformItemSizes(true);
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    view.resize(500, 600);
    view.show();
    QApplication::processEvents();
    PlaylistBuilder builder(lists, status, clock);

    // The walk alone, for where the build's time goes.
    TextLine quiet;
    const double walkOnly = bench::medianSeconds(runs, [&] {
        QStringList songs;
        SongWalk walk(songs, quiet);
        walk.walk(root);
    });

    // One build or update as the window runs it, with the status it leaves.
    const auto timed = [&](QString &lastStatus, const std::function<void()> &run) {
        return bench::medianSeconds(runs, [&] {
            run();
            QApplication::processEvents();
            lastStatus = status.text();
        });
    };
    QString buildStatus, updateStatus;
    const double build = timed(buildStatus, [&] { builder.CreatePlaylist({root}); });
    const qsizetype built = lists.SongList.size();
    const double update = timed(updateStatus, [&] { builder.UpdatePlaylist({root}); });
    const qsizetype updated = lists.SongList.size();
    // The tree holds only songs `find` counts: a build or update that missed
    // some would be fast for nothing.
    const bool allFound = found == kArtists * kAlbumsPerArtist * kSongsPerAlbum && built == found && updated == found;

    // The whole collection moved to a new root: no old path is found again,
    // the case that once cost old × new comparisons. Against the build of
    // the moved tree.
    QStringList beforeMove = lists.SongList;
    for (qsizetype i = 0; i < beforeMove.size(); i += 3)
        beforeMove[i].back() = QLatin1Char('2');
    const QString moved = dir.filePath(QStringLiteral("Musik verschoben"));
    if (!QDir().rename(root, moved)) {
        std::printf("cannot move the tree\n");
        return 1;
    }
    QString movedBuildStatus, movedUpdateStatus;
    const double movedBuild = timed(movedBuildStatus, [&] { builder.CreatePlaylist({moved}); });
    const bool movedBuilt = lists.SongList.size() == found;
    const double movedUpdate = timed(movedUpdateStatus, [&] {
        lists.SongList = beforeMove;
        builder.UpdatePlaylist({moved});
    });
    const bool movedFound = movedBuilt && lists.SongList.size() == found;

    // The mixed tree against `find` for every extension a build takes, as
    // a user would list such a collection.
    const auto runFindMixed = [&] {
        QProcess find;
        find.setStandardOutputFile(QProcess::nullDevice());
        find.start(QStringLiteral("find"), findSongs(mixedRoot));
        find.waitForFinished(-1);
    };
    runFindMixed();
    qsizetype mixedFound = 0;
    {
        QProcess find;
        find.start(QStringLiteral("find"), findSongs(mixedRoot));
        find.waitForFinished(-1);
        mixedFound = find.readAllStandardOutput().count('\n');
    }
    const double findMixedTime = bench::medianSeconds(runs, runFindMixed);
    QString mixedStatus;
    const double mixedBuild = timed(mixedStatus, [&] { builder.CreatePlaylist({mixedRoot}); });
    qsizetype mixedOthers = 0;
    for (const QString &entry : std::as_const(lists.SongList))
        mixedOthers += !entry.endsWith(QLatin1String(".mp3:5"), Qt::CaseInsensitive);
    // Every song `find` lists, a third of them in the other formats, and
    // each named without its extension.
    const int songCount = kArtists * kAlbumsPerArtist * kSongsPerAlbum;
    bool mixedNamed = lists.TitleList.size() == lists.SongList.size();
    for (qsizetype i = 0; mixedNamed && i < lists.SongList.size(); ++i)
        mixedNamed = lists.SongList[i].contains(QLatin1Char('/') + lists.TitleList[i] + QLatin1Char('.'))
                     && lists.TitleList[i].contains(QLatin1String(" - Titel Nummer "))
                     && !lists.TitleList[i].endsWith(QLatin1Char('.'));
    const bool mixedAll = mixedFound == songCount && lists.SongList.size() == mixedFound
                          && mixedOthers == songCount / 3 && mixedNamed;

    // The limit itself, on a real tree: 32,767 songs build, one more fails
    // with the overflow and leaves the list.
    const QString extra = moved + QStringLiteral("/Extra");
    bool limitHolds = QDir().mkpath(extra);
    for (qsizetype i = found; limitHolds && i < SongWalk::kMaxSongs; ++i)
        limitHolds = touch(extra + QStringLiteral("/%1.mp3").arg(i));
    limitHolds = limitHolds && builder.CreatePlaylist({moved}) && lists.SongList.size() == 32767;
    const QStringList atLimit = lists.SongList;
    limitHolds = limitHolds && touch(extra + QStringLiteral("/one more.mp3")) && !builder.CreatePlaylist({moved})
                 && status.text() == QStringLiteral("Fehler: #6 Überlauf") && lists.SongList == atLimit;

    // 32,767 shuffled entries, copied and detached before each timed sort.
    QStringList entries = lists.SongList;
    for (int i = 0; entries.size() < 32767; ++i)
        entries << root + QStringLiteral("/Extra/%1.mp3:5").arg(i);
    std::shuffle(entries.begin(), entries.end(), *QRandomGenerator::global());
    std::vector<double> ours, theirs;
    for (int i = 0; i < 7; ++i) {
        QStringList a = entries;
        a.data();
        auto t0 = bench::Clock::now();
        QuickSort(a);
        ours.push_back(bench::secondsSince(t0));
        QStringList b = entries;
        b.data();
        t0 = bench::Clock::now();
        std::sort(b.begin(), b.end());
        theirs.push_back(bench::secondsSince(t0));
        if (a != b) {
            std::printf("QuickSort and std::sort disagree\n");
            return 1;
        }
    }
    std::sort(ours.begin(), ours.end());
    std::sort(theirs.begin(), theirs.end());
    const double sortOurs = ours[ours.size() / 2];
    const double sortStd = theirs[theirs.size() / 2];

    std::printf("playlist build from a tree of 30,000 files (%d songs) in %d folders, warm cache\n",
                kArtists * kAlbumsPerArtist * kSongsPerAlbum, kArtists * (kAlbumsPerArtist + 1));
    std::printf("  find -iname '*.mp3':           %8.1f ms  (%lld songs)\n", findTime * 1000,
                static_cast<long long>(found));
    std::printf("  build (walk, sort, display):  %8.1f ms  (%lld entries; %s)\n", build * 1000,
                static_cast<long long>(built), qPrintable(buildStatus));
    std::printf("  of which the walk alone:      %8.1f ms\n", walkOnly * 1000);
    std::printf("  ratio build/find:             %8.2f x\n", build / findTime);
    std::printf("  mixed tree, find for %2d kinds: %8.1f ms  (%lld songs)\n", int(kSongMarkers.size()),
                findMixedTime * 1000, static_cast<long long>(mixedFound));
    std::printf("  mixed tree, build:            %8.1f ms  (%lld other formats; %s)\n", mixedBuild * 1000,
                static_cast<long long>(mixedOthers), qPrintable(mixedStatus));
    std::printf("  ratio mixed build/find:       %8.2f x\n", mixedBuild / findMixedTime);
    std::printf("  update:                       %8.1f ms  (%s)\n", update * 1000, qPrintable(updateStatus));
    std::printf("  ratio update/build:           %8.2f x\n", update / build);
    std::printf("  every song moved, build:      %8.1f ms  (%s)\n", movedBuild * 1000, qPrintable(movedBuildStatus));
    std::printf("  every song moved, update:     %8.1f ms  (%s)\n", movedUpdate * 1000, qPrintable(movedUpdateStatus));
    std::printf("  ratio moved update/build:     %8.2f x\n", movedUpdate / movedBuild);
    std::printf("  QuickSort, 32,767 entries:    %8.1f ms\n", sortOurs * 1000);
    std::printf("  std::sort, 32,767 entries:    %8.1f ms\n", sortStd * 1000);
    std::printf("  ratio QuickSort/std::sort:    %8.2f x\n", sortOurs / sortStd);
    std::printf("  32,767 songs built, one more refused: %s\n", limitHolds ? "yes" : "no");
    bench::verdict("build and update found every song find found", allFound);
    bench::verdict("build no slower than find", allFound && build <= findTime);
    bench::verdict("mixed tree: every song found and named, a third not MP3", mixedAll);
    bench::verdict("mixed tree: build within 1.0x of find for its extensions",
                   mixedAll && mixedBuild <= findMixedTime);
    bench::verdict("update within 1.3x of build", allFound && update <= 1.3 * build);
    bench::verdict("update of a moved collection within 1.3x of its build",
                   movedFound && movedUpdate <= 1.3 * movedBuild);
    bench::verdict("sort within 2x of std::sort", sortOurs <= 2 * sortStd);
    bench::verdict("32,767 songs fit, the 32,768th fails the build", limitHolds);
    return 0;
}
