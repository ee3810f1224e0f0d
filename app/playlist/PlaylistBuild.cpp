#include "PlaylistBuild.h"

#include "platform/DecimalText.h"
#include "MusicFolders.h"
#include "Playlists.h"
#include "SongEntry.h"
#include "SongSort.h"
#include "platform/TextLine.h"
#include "platform/Clock.h"

#include <utility>

namespace kiva {

PlaylistBuilder::PlaylistBuilder(Playlists &lists, TextLine &status, const platform::Clock &clock)
    : lists_(lists), status_(status), clock_(clock)
{
}

QString PlaylistBuilder::noSongsText()
{
    return QStringLiteral("Fehler: Keine Songs gefunden - Playliste nicht aktualisiert");
}

bool PlaylistBuilder::walkRoots(const QStringList &roots, QStringList &songs, int16_t &count,
                                QString &failure)
{
    SongWalk walk(songs, status_);
    for (const QString &root : roots) {
        if (!SongWalk::rootExists(root)) {
            status_.setText(QStringLiteral("Fehler - Verzeichnis nicht vorhanden: ") + root);
            continue;
        }
        if (!walk.walk(root)) {
            count = walk.count();
            failure = walk.failure();
            return false;
        }
    }
    count = walk.count();
    return true;
}

bool PlaylistBuilder::CreatePlaylist(const QStringList &roots)
{
    const double t0 = clock_.secondsSinceMidnight();
    lists_.announceList1Reordered();

    // Playlist 1 is replaced only once the walk has succeeded, so that a
    // failed build leaves the list and the screen showing the same songs.
    QStringList found;
    int16_t count = 0;
    QString failure;
    if (!walkRoots(roots, found, count, failure)) {
        status_.setText(failure);
        return false;
    }

    lists_.resetList(1);
    if (!found.isEmpty())
        lists_.SongList = std::move(found);
    QuickSort(lists_.SongList);
    lists_.FuncDisplayPlaylist(true, 1);
    lists_.PlaylistChanged = true;
    lists_.requestFocus(1);

    const double seconds = platform::elapsedSeconds(t0, clock_.secondsSinceMidnight());
    status_.setText(decimalText(seconds) + QStringLiteral("s  -  Einträge: ") + QString::number(count));
    return true;
}

bool PlaylistBuilder::UpdatePlaylist(const QStringList &roots)
{
    const double t0 = clock_.secondsSinceMidnight();
    lists_.announceList1Reordered();
    const QStringList old = lists_.SongList;
    const qsizetype oldLast = old.size() - 1;

    QStringList fresh;
    int16_t count = 0;
    QString failure;
    if (!walkRoots(roots, fresh, count, failure)) {
        status_.setText(failure + QStringLiteral(" i=") + QString::number(count));
        return false;
    }
    // An empty result is far more likely an unmounted disk than a wish to
    // lose every priority.
    if (fresh.isEmpty()) {
        status_.setText(noSongsText());
        return false;
    }

    QuickSort(fresh);

    // Both lists are sorted alike, so each old entry is looked for from the
    // last match on; an old entry that sorts before it is not found again.
    // 64 bits: an old list read from a file may be far longer than a walk.
    qint64 loops = 0;
    if (oldLast != 0) {
        QString *fr = fresh.data();
        const qsizetype n = fresh.size();
        qsizetype cursor = 0;
        for (const QString &entry : old) {
            if (entry.size() < 2)
                continue;
            const QStringView path = QStringView(entry).first(entry.size() - 2);
            for (qsizetype m = cursor; m < n; ++m) {
                if (QStringView(fr[m]).first(fr[m].size() - 2) == path) {
                    QString carried;
                    carried.reserve(entry.size());
                    carried.append(path).append(QStringView(entry).last(2));
                    fr[m] = std::move(carried);
                    cursor = m;
                    break;
                }
                ++loops;
            }
        }
    }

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
