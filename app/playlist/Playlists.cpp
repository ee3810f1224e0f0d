#include "Playlists.h"

#include "platform/DecimalText.h"
#include "M3uPlaylist.h"
#include "PlaylistText.h"
#include "SongEntry.h"
#include "platform/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

namespace kiva {

namespace {

// Larger files are no playlist; reading them would only exhaust memory.
constexpr qint64 kMaxPlaylistBytes = qint64(512) * 1024 * 1024;

QString checkFailure(const QString &fileName, int number, const QString &description)
{
    return QStringLiteral("Fehler beim Laden von \"") + fileName + QStringLiteral("\" -> #")
           + QString::number(number) + QLatin1Char(' ') + description;
}

} // namespace

Playlists::Playlists(const platform::Clock &clock, TextLine &status, QObject *parent)
    : QObject(parent), clock_(clock), status_(status)
{
}

void Playlists::setActiveList(int nr)
{
    activeList_ = nr == 1 ? 1 : 2;
    emit activeListChanged(activeList_);
}

bool Playlists::isEmpty(int nr) const
{
    const QStringList &l = songs(nr);
    return l.size() == 1 && l.first().isEmpty();
}

void Playlists::resetList(int nr)
{
    songs(nr) = QStringList{QString()};
    if (nr == 1)
        TitleList = QStringList{QString()};
}

QString Playlists::FuncCheckFile(const QString &fileName, int mode)
{
    const QFileInfo info(fileName);
    // A folder on the way that may not be searched hides whether the file
    // exists: that is a denied access, not a missing file.
    struct stat st;
    if (!fileName.isEmpty() && ::stat(QFile::encodeName(fileName).constData(), &st) != 0 && errno == EACCES)
        return checkFailure(fileName, 70, QStringLiteral("Zugriff verweigert"));
    if (fileName.isEmpty() || !info.exists()) {
        if (!fileName.isEmpty() && !info.absoluteDir().exists())
            return checkFailure(fileName, 76, QStringLiteral("Pfad nicht gefunden"));
        return checkFailure(fileName, 53, QStringLiteral("Datei nicht gefunden"));
    }
    // Only a regular file is a text file: a directory, a pipe or a device
    // would block or never end.
    if (!info.isFile())
        return checkFailure(fileName, 75, QStringLiteral("Fehler beim Zugriff auf Pfad/Datei"));
    QFile f(fileName);
    QIODevice::OpenMode how = QIODevice::ReadOnly;
    if (mode == 2)
        how = QIODevice::WriteOnly | QIODevice::Append | QIODevice::ExistingOnly;
    else if (mode == 8)
        how = QIODevice::Append | QIODevice::ExistingOnly;
    if (!f.open(how)) {
        if (f.error() == QFileDevice::OpenError && !info.isReadable())
            return checkFailure(fileName, 70, QStringLiteral("Zugriff verweigert"));
        return checkFailure(fileName, 75, QStringLiteral("Fehler beim Zugriff auf Pfad/Datei"));
    }
    f.close();
    return QStringLiteral("OK");
}

QString Playlists::FuncReadPlaylistAndDisplay(const QString &fileName, bool clear, int16_t nr)
{
    const double t0 = clock_.secondsSinceMidnight();
    const int list = nr == 1 ? 1 : 2;

    // The view is emptied only once the file can be read, so that a file that
    // cannot be opened never leaves the screen out of step with the list.
    const QString check = FuncCheckFile(fileName, 1);
    if (check != QLatin1String("OK"))
        return check;

    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return checkFailure(fileName, 75, QStringLiteral("Fehler beim Zugriff auf Pfad/Datei"));
    if (file.size() > kMaxPlaylistBytes)
        return checkFailure(fileName, 7, QStringLiteral("Nicht genügend Speicher"));
    const QByteArray contents = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return checkFailure(fileName, 57, QStringLiteral("Geräte-E/A-Fehler"));
    file.close();

    if (clear)
        view(list).clear();
    resetList(list);

    // An M3U playlist of another program gives its songs and the file line
    // each came from; in our own format every line is a song.
    QStringList lines;
    QList<qsizetype> fileLines;
    if (isM3uFile(fileName)) {
        M3uEntries m3u = readM3u(contents, QFileInfo(fileName).absolutePath(), pathStyle);
        lines = std::move(m3u.entries);
        fileLines = std::move(m3u.lines);
    } else {
        lines = splitPlaylistLines(contents);
    }
    QStringList names;
    names.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString name = FuncGetSongName(lines.at(i), pathStyle);
        if (isErrorText(name)) {
            resetList(list);
            // Nothing is left that could be saved over the file that failed.
            if (list == 1)
                PlaylistChanged = false;
            view(list).clear();
            return QStringLiteral("Fehler beim Laden der Playliste ") + QString::number(nr)
                   + QStringLiteral(" \"") + fileName + QStringLiteral("\" - ") + name
                   + QStringLiteral(" in Zeile ") + QString::number(fileLines.isEmpty() ? i : fileLines.at(i));
        }
        names.append(std::move(name));
    }

    if (!lines.isEmpty()) {
        songs(list) = lines;
        if (list == 1)
            TitleList = names;
        view(list).appendNames(names);
    }

    const double seconds = platform::elapsedSeconds(t0, clock_.secondsSinceMidnight());
    return QStringLiteral("Playliste ") + QString::number(nr)
           + QStringLiteral(" aus Datei geladen in ") + decimalText(seconds)
           + QStringLiteral(" s  ----->>>  ") + QString::number(lines.size())
           + QStringLiteral(" Songs");
}

void Playlists::FuncDisplayPlaylist(bool clear, int16_t nr)
{
    const int list = nr == 1 ? 1 : 2;
    if (clear)
        view(list).clear();
    if (list == 1)
        TitleList = QStringList{QString()};
    const QStringList &entries = songs(list);
    if (entries.first().isEmpty())
        return;
    QStringList names;
    names.reserve(entries.size());
    for (const QString &entry : entries)
        names.append(FuncGetSongName(entry, pathStyle));
    if (list == 1)
        TitleList = names;
    view(list).appendNames(names);
    requestFocus(list);
}

void Playlists::SelectSong(int32_t toSelect, int16_t nr)
{
    const int list = nr == 1 ? 1 : 2;
    QItemSelectionModel &sel = selection(list);
    sel.clearSelection();
    if (toSelect < 0 || toSelect >= view(list).count()) {
        status_.setText(QStringLiteral("Sub SelectSong: Fehler beim Lied auswählen! ToSelect = ")
                        + QString::number(toSelect));
        return;
    }
    sel.setCurrentIndex(view(list).index(toSelect), QItemSelectionModel::ClearAndSelect);
}

QList<int> Playlists::selectedRows(int nr)
{
    QList<int> rows;
    const QModelIndexList indexes = selection(nr).selectedIndexes();
    rows.reserve(indexes.size());
    for (const QModelIndex &i : indexes)
        rows.append(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace kiva
