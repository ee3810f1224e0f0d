#include "PlaylistBuild.h"

#include "platform/DecimalText.h"
#include "MusicFolders.h"
#include "Playlists.h"
#include "SongEntry.h"
#include "SongSort.h"
#include "platform/TextLine.h"
#include "platform/Clock.h"

#include <QHash>

#include <algorithm>
#include <utility>
#include <vector>

namespace kiva {

PlaylistBuilder::PlaylistBuilder(Playlists &lists, TextLine &status, const platform::Clock &clock,
                                 int16_t maxSongs)
    : lists_(lists), status_(status), clock_(clock), maxSongs_(maxSongs)
{
}

QString PlaylistBuilder::noSongsText()
{
    return QStringLiteral("Fehler: Keine Songs gefunden - Playliste nicht aktualisiert");
}

QString PlaylistBuilder::noSongsBuiltText()
{
    return QStringLiteral("Fehler: Keine Songs gefunden - Playliste nicht erstellt");
}

PlaylistBuilder::Walked PlaylistBuilder::walkRoots(const QStringList &roots)
{
    Walked w;
    SongWalk walk(w.songs, status_, maxSongs_);
    for (const QString &root : roots) {
        if (!SongWalk::rootExists(root)) {
            status_.setText(QStringLiteral("Fehler - Verzeichnis nicht vorhanden: ") + root);
            w.rootMissing = true;
            continue;
        }
        if (!walk.walk(root)) {
            w.failure = walk.failure();
            break;
        }
    }
    w.count = walk.count();
    return w;
}

bool PlaylistBuilder::CreatePlaylist(const QStringList &roots)
{
    const double t0 = clock_.secondsSinceMidnight();

    // Playlist 1 and the history are replaced only once the walk has found
    // songs: a failed build, or one from a disk that is not mounted, must not
    // leave an empty list to be saved over the user's playlist.
    Walked w = walkRoots(roots);
    if (!w.failure.isEmpty()) {
        status_.setText(w.failure);
        return false;
    }
    if (w.songs.isEmpty()) {
        // The message naming the missing folder says more than any other.
        if (!w.rootMissing)
            status_.setText(noSongsBuiltText());
        return false;
    }

    lists_.announceList1Reordered();
    lists_.resetList(1);
    lists_.SongList = std::move(w.songs);
    QuickSort(lists_.SongList);
    lists_.FuncDisplayPlaylist(true, 1);
    lists_.PlaylistChanged = true;
    lists_.requestFocus(1);

    const double seconds = platform::elapsedSeconds(t0, clock_.secondsSinceMidnight());
    status_.setText(decimalText(seconds) + QStringLiteral("s  -  Einträge: ") + QString::number(w.count));
    return true;
}

namespace {

// The entry without its priority suffix.
QStringView pathOf(const QString &entry)
{
    return QStringView(entry).first(std::max<qsizetype>(entry.size() - 2, 0));
}

} // namespace

qint64 CarryPriorities(const QStringList &old, QStringList &fresh)
{
    const qsizetype n = fresh.size();

    // Runs of equal paths in the new list, and per path its runs in order;
    // on a sorted list every path has one run.
    struct Run {
        qsizetype begin;
        qsizetype end;
        qsizetype next; // the path's next run, -1 after the last
    };
    std::vector<Run> runs;
    QHash<QStringView, std::pair<qsizetype, qsizetype>> firstAndLast; // run numbers
    firstAndLast.reserve(n);
    for (qsizetype m = 0; m < n;) {
        const QStringView path = pathOf(std::as_const(fresh)[m]);
        qsizetype end = m + 1;
        while (end < n && pathOf(std::as_const(fresh)[end]) == path)
            ++end;
        const qsizetype r = qsizetype(runs.size());
        runs.push_back({m, end, -1});
        auto it = firstAndLast.find(path);
        if (it == firstAndLast.end()) {
            firstAndLast.insert(path, {r, r});
        } else {
            runs[size_t(it->second)].next = r;
            it->second = r;
        }
        m = end;
    }

    // Searching from the cursor, the first equal path is the first position
    // at or after the cursor within one of the path's runs; every position
    // passed on the way is one comparison that did not match. 64 bits: an
    // old list read from a file may be far longer than a walk.
    qint64 loops = 0;
    qsizetype cursor = 0;
    std::vector<qsizetype> carriedFrom(size_t(n), -1);
    for (qsizetype k = 0; k < old.size(); ++k) {
        const QString &entry = old[k];
        if (entry.size() < 2)
            continue;
        qsizetype match = -1;
        if (const auto it = firstAndLast.constFind(pathOf(entry)); it != firstAndLast.cend()) {
            for (qsizetype r = it->first; r >= 0; r = runs[size_t(r)].next) {
                if (runs[size_t(r)].end > cursor) {
                    match = std::max(runs[size_t(r)].begin, cursor);
                    break;
                }
            }
        }
        if (match < 0) {
            loops += n - cursor;
            continue;
        }
        loops += match - cursor;
        carriedFrom[size_t(match)] = k; // a later old entry of the same path wins
        cursor = match;
    }

    // Only now: the views in the table point into the new entries.
    firstAndLast.clear();
    for (qsizetype m = 0; m < n; ++m) {
        const qsizetype k = carriedFrom[size_t(m)];
        if (k < 0)
            continue;
        QString carried;
        carried.reserve(fresh[m].size());
        carried.append(pathOf(fresh[m])).append(QStringView(old[k]).last(2));
        fresh[m] = std::move(carried);
    }
    return loops;
}

bool PlaylistBuilder::UpdatePlaylist(const QStringList &roots)
{
    const double t0 = clock_.secondsSinceMidnight();
    const QStringList old = lists_.SongList;
    const qsizetype oldLast = old.size() - 1;

    Walked w = walkRoots(roots);
    if (!w.failure.isEmpty()) {
        status_.setText(w.failure + QStringLiteral(" i=") + QString::number(w.count));
        return false;
    }
    // An empty result is far more likely an unmounted disk than a wish to
    // lose every priority.
    if (w.songs.isEmpty()) {
        status_.setText(noSongsText());
        return false;
    }
    lists_.announceList1Reordered();

    QStringList fresh = std::move(w.songs);
    QuickSort(fresh);
    const qint64 loops = oldLast != 0 ? CarryPriorities(old, fresh) : 0;

    QStringList names;
    names.reserve(fresh.size());
    qsizetype bad = -1;
    for (const QString &entry : std::as_const(fresh)) {
        QString name = FuncGetSongName(entry, lists_.pathStyle);
        if (isErrorText(name)) {
            bad = names.size();
            status_.setText(QStringLiteral("FuncGetSongName - ") + name);
            break;
        }
        names.append(std::move(name));
    }

    lists_.view(1).clear();
    lists_.resetList(1);
    if (bad >= 0)
        fresh.resize(bad);
    if (!fresh.isEmpty()) {
        lists_.SongList = std::move(fresh);
        lists_.TitleList = names;
        lists_.view(1).appendNames(names);
    }
    // Even a rebuild cut short has replaced the list the file holds.
    lists_.PlaylistChanged = true;
    if (bad >= 0)
        return false;

    lists_.announceList1Reordered();
    const double seconds = platform::elapsedSeconds(t0, clock_.secondsSinceMidnight());
    status_.setText(decimalText(seconds) + QStringLiteral("s   Schleifen: ") + QString::number(loops)
                    + QStringLiteral("   Liste neu: ") + QString::number(lists_.SongList.size() - 1)
                    + QStringLiteral("  Liste vorher: ") + QString::number(oldLast));
    return true;
}

} // namespace kiva
