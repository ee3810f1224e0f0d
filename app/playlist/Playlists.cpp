#include "Playlists.h"

#include "platform/DecimalText.h"
#include "M3uPlaylist.h"
#include "PlaylistText.h"
#include "SongEntry.h"
#include "platform/Clock.h"
#include "platform/LargePages.h"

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
    emit songsChanged(nr == 1 ? 1 : 2);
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

PlaylistRead readPlaylistFile(const QString &fileName, platform::PathStyle style, const platform::Clock &clock,
                              LineStorage storage)
{
    PlaylistRead read;
    read.fileName = fileName;
    const double t0 = clock.secondsSinceMidnight();

    read.unreadable = Playlists::FuncCheckFile(fileName, 1);
    if (read.unreadable != QLatin1String("OK"))
        return read;
    read.unreadable.clear();

    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        read.unreadable = checkFailure(fileName, 75, QStringLiteral("Fehler beim Zugriff auf Pfad/Datei"));
        return read;
    }
    if (file.size() > kMaxPlaylistBytes) {
        read.unreadable = checkFailure(fileName, 7, QStringLiteral("Nicht genügend Speicher"));
        return read;
    }
    // Read into memory of its own rather than a QByteArray: a big file
    // lands on large pages, which the system fills far faster.
    const qint64 size = file.size();
    platform::LargePageBuffer contents{std::size_t(size)};
    if (!contents.data()) {
        read.unreadable = checkFailure(fileName, 7, QStringLiteral("Nicht genügend Speicher"));
        return read;
    }
    const qint64 got = file.read(contents.data(), size);
    if (got < 0 || file.error() != QFileDevice::NoError) {
        read.unreadable = checkFailure(fileName, 57, QStringLiteral("Geräte-E/A-Fehler"));
        return read;
    }
    file.close();

    // An M3U playlist of another program gives its songs and the file line
    // each came from; in our own format every line is a song.
    const QByteArrayView bytes(contents.data(), got);
    const bool m3u = isM3uFile(fileName);
    const bool kept = storage == LineStorage::KeptBlock && !m3u;
    QStringList lines;
    QList<qsizetype> fileLines;
    if (m3u) {
        M3uEntries entries = readM3u(QByteArray::fromRawData(bytes.data(), bytes.size()),
                                     QFileInfo(fileName).absolutePath(), style);
        lines = std::move(entries.entries);
        fileLines = std::move(entries.lines);
    } else {
        lines = kept ? splitPlaylistLinesKept(bytes) : splitPlaylistLines(bytes);
    }
    QStringList names;
    platform::reserveOnLargePages(names, lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringView name = songNameView(lines.at(i), style);
        // A name that reads as an error text fails the read as well.
        if (name.isNull() || isErrorText(name)) {
            read.badLine = fileLines.isEmpty() ? i : fileLines.at(i);
            read.badLineReason = FuncGetSongName(lines.at(i), style);
            return read;
        }
        // A kept line's name is a part of the same kept text.
        names.append(kept ? QString::fromRawData(name.data(), name.size()) : name.toString());
    }
    read.lines = std::move(lines);
    read.names = std::move(names);
    read.seconds = platform::elapsedSeconds(t0, clock.secondsSinceMidnight());
    return read;
}

QString Playlists::FuncReadPlaylistAndDisplay(const QString &fileName, bool clear, int16_t nr)
{
    return showPlaylist(readPlaylistFile(fileName, pathStyle, clock_), clear, nr);
}

QString Playlists::showPlaylist(const PlaylistRead &read, bool clear, int16_t nr)
{
    const int list = nr == 1 ? 1 : 2;

    // The view is emptied only once the file could be read, so that a file
    // that cannot be opened never leaves the screen out of step with the list.
    if (!read.unreadable.isEmpty())
        return read.unreadable;

    if (clear)
        view(list).clear();
    resetList(list);
    // The list is the file's now, or empty after a bad line: nothing is
    // left unsaved that could be saved over the file.
    changed(list) = false;
    if (list == 2)
        announceList2Reordered();

    if (read.badLine >= 0) {
        view(list).clear();
        return QStringLiteral("Fehler beim Laden der Playliste ") + QString::number(nr) + QStringLiteral(" \"")
               + read.fileName + QStringLiteral("\" - ") + read.badLineReason + QStringLiteral(" in Zeile ")
               + QString::number(read.badLine);
    }

    if (!read.lines.isEmpty()) {
        songs(list) = read.lines;
        if (list == 1)
            TitleList = read.names;
        view(list).appendNames(read.names);
    }

    return QStringLiteral("Playliste ") + QString::number(nr) + QStringLiteral(" aus Datei geladen in ")
           + decimalText(read.seconds) + QStringLiteral(" s  ----->>>  ") + QString::number(read.lines.size())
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
    if (entries.first().isEmpty()) {
        emit songsChanged(list);
        return;
    }
    QStringList names;
    names.reserve(entries.size());
    for (const QString &entry : entries)
        names.append(FuncGetSongName(entry, pathStyle));
    if (list == 1)
        TitleList = names;
    view(list).appendNames(names);
    requestFocus(list);
    emit songsChanged(list);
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
    emit songSelected(list, toSelect);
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
