#include "PlaylistFiles.h"

#include "M3uPlaylist.h"
#include "PlaylistText.h"
#include "Playlists.h"
#include "SongEntry.h"
#include "platform/TextLine.h"
#include "platform/Dialogs.h"
#include "platform/SettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <sys/stat.h>

namespace kiva {

namespace {

QString cancelledText()
{
    return QStringLiteral("Abbruch durch User!");
}

// A file whose mode grants writing to nobody is read-only even for root,
// as a read-only file is on Windows.
bool isReadOnlyFile(const QString &fileName)
{
    struct stat st;
    // A file that does not exist fails stat and so counts as writable, which lets a new playlist
    // pass. Mode 0444 is read-only here, 0644 is not.
    return ::stat(QFile::encodeName(fileName).constData(), &st) == 0 && S_ISREG(st.st_mode)
           && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

// Our own format first; then one that shows every playlist the program
// reads at once, so that M3U files are not hidden behind the first.
const QString PlaylistFiles::kOpenFilter = QStringLiteral(
    "Playlisten (*.txt);;Alle Playlisten (*.txt *.m3u *.m3u8);;M3U-Playlisten (*.m3u *.m3u8)");
const QString PlaylistFiles::kSaveFilter = QStringLiteral("Playlisten (*.txt);;M3U8-Playlisten (*.m3u8)");

// The lists, dialogs, settings and text lines are held by reference and must outlive this object.
PlaylistFiles::PlaylistFiles(Playlists &lists, PlaylistFields fields, platform::Dialogs &dialogs,
                             platform::SettingsStore &settings)
    : lists_(lists), fields_(fields), dialogs_(dialogs), settings_(settings)
{
}

void PlaylistFiles::followDialog(const QString &chosen)
{
    // The slash stays in the folder: "/music/a.txt" gives "/music/". A name without a slash leaves
    // the folder as it was.
    const qsizetype slash = chosen.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0)
        DialogLastpath = chosen.left(slash + 1);
}

// Field and setting change together, so the name shown, the name saved to and the stored name stay
// the same.
void PlaylistFiles::recordFile(int16_t nr, const QString &fileName)
{
    if (nr == 1) {
        fields_.fileName1.setText(fileName);
        settings_.save(keys::PlaylistFile, fileName);
    } else {
        fields_.fileName2.setText(fileName);
        settings_.save(keys::PlaylistFile2, fileName);
    }
}

bool PlaylistFiles::isOtherListsFile(int16_t nr, const QString &fileName) const
{
    const QString other = fileNameOf(nr == 1 ? 2 : 1).text();
    if (other.isEmpty())
        return false;
    // Exact comparison first: the same name in another letter case is
    // another file.
    if (fileName == other)
        return true;
    const QFileInfo mine(fileName);
    const QFileInfo theirs(other);
    return mine.exists() && theirs.exists() && mine.canonicalFilePath() == theirs.canonicalFilePath();
}

void PlaylistFiles::refuseOtherListsFile(int16_t nr)
{
    dialogs_.message(nr == 1 ? QStringLiteral("Playliste 2 darf nicht überschrieben werden!")
                             : QStringLiteral("Playliste 1 darf nicht überschrieben werden!"));
}

PlaylistFiles::Unsaved PlaylistFiles::askToSave(int16_t nr)
{
    if (!lists_.changed(nr))
        return Unsaved::GoOn;
    const platform::MessageAnswer answer = dialogs_.message(
        QStringLiteral("Möchten Sie die Änderungen in der Playliste \"") + fileNameOf(nr).text()
            + QStringLiteral("\" speichern?"),
        platform::MessageButtons::YesNoCancel, QStringLiteral("Kiva MP3Player"));
    // Only a plain No lets the changes go; a box closed any other way keeps them.
    if (answer == platform::MessageAnswer::No)
        return Unsaved::GoOn;
    if (answer != platform::MessageAnswer::Yes)
        return Unsaved::Stay;
    switch (SavePlaylist(nr)) {
    case SaveOutcome::Saved:
        return Unsaved::GoOn;
    case SaveOutcome::Cancelled:
        return Unsaved::Stay;
    case SaveOutcome::Failed:
        break;
    }
    return Unsaved::SaveFailed;
}

QString PlaylistFiles::saveRecoveryCopy(const QString &folder, int16_t nr, QString &failure)
{
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        failure = QStringLiteral("kein Ordner für die Kopie: \"") + folder + QLatin1Char('"');
        return {};
    }
    const QString base = QDir(folder).filePath(QStringLiteral("Wiederherstellung Playliste ") + QString::number(nr));
    QString name = base + QStringLiteral(".txt");
    // A copy of an earlier session may not have been looked at yet.
    for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n) {
        if (n > 999) {
            failure = QStringLiteral("zu viele Kopien in \"") + folder + QLatin1Char('"');
            return {};
        }
        name = base + QStringLiteral(" (") + QString::number(n) + QStringLiteral(").txt");
    }
    QString text;
    if (!save(name, nr, text)) {
        failure = text;
        return {};
    }
    return name;
}

bool PlaylistFiles::confirmBuild()
{
    qsizetype own = 0;
    for (const QString &line : std::as_const(lists_.SongList)) {
        const int p = entryPriority(line);
        if (p >= 0 && p != 5)
            ++own;
    }
    if (own > 0) {
        const platform::MessageAnswer answer = dialogs_.message(
            QStringLiteral("Die Playliste enthält ") + QString::number(own)
                + (own == 1 ? QStringLiteral(" Lied") : QStringLiteral(" Lieder"))
                + QStringLiteral(" mit eigener Priorität. \"Playliste erstellen\" setzt alle Prioritäten auf 5 "
                                 "zurück; \"Playliste aktualisieren\" behält sie.\r\nTrotzdem neu erstellen?"),
            platform::MessageButtons::YesNo, {}, platform::MessageAnswer::No);
        if (answer != platform::MessageAnswer::Yes) {
            fields_.status.setText(cancelledText());
            return false;
        }
    }
    switch (askToSave(1)) {
    case Unsaved::GoOn:
        return true;
    case Unsaved::Stay:
        fields_.status.setText(cancelledText());
        return false;
    case Unsaved::SaveFailed:
        break;
    }
    return false;
}

void PlaylistFiles::OpenPlaylist(int16_t nr)
{
    // The changes of the list the file replaces are asked about first.
    switch (askToSave(nr)) {
    case Unsaved::GoOn:
        break;
    case Unsaved::Stay:
        fields_.status.setText(cancelledText());
        return;
    case Unsaved::SaveFailed:
        return; // the status line says why
    }
    const std::optional<QString> chosen = dialogs_.openFile(
        {QStringLiteral("Playliste öffnen"), kOpenFilter, QStringLiteral("txt"), DialogLastpath, {}});
    if (!chosen) {
        fields_.status.setText(cancelledText());
        return;
    }
    followDialog(*chosen);
    const QString text = lists_.FuncReadPlaylistAndDisplay(*chosen, true, nr);
    lists_.announceList1Reordered();
    // Recorded even when the file could not be read.
    recordFile(nr, *chosen);
    fields_.status.setText(text);
}

bool PlaylistFiles::save(const QString &fileName, int16_t nr, QString &statusText)
{
    // Sets the text and returns false, so that each failing check below is a single return. Number
    // 70 for playlist 1 ends in "-> #70 Zugriff verweigert".
    const auto failed = [&](int number, const QString &description) {
        statusText = QStringLiteral("Fehler beim Speichern der Playliste ") + QString::number(nr)
                     + QStringLiteral(" unter \"") + fileName + QStringLiteral("\" -> #")
                     + QString::number(number) + QLatin1Char(' ') + description;
        return false;
    };
    if (fileName.isEmpty())
        return failed(75, QStringLiteral("Fehler beim Zugriff auf Pfad/Datei"));
    // Asked before opening, because root may write to a file whatever its mode bits say.
    if (isReadOnlyFile(fileName))
        return failed(70, QStringLiteral("Zugriff verweigert"));

    // The new contents go to a temporary file that replaces the old one only
    // once it is complete, so a failure never leaves half a playlist behind.
    QSaveFile file(fileName);
    // A writable playlist in a folder the user may not write to has no room
    // for the temporary file: it is written in place there.
    file.setDirectWriteFallback(true);
    // The cause is worked out from the most specific to the least: missing folder 76, file without
    // write permission 70, anything else 75 with Qt's own text.
    if (!file.open(QIODevice::WriteOnly)) {
        const QFileInfo info(fileName);
        if (!info.absoluteDir().exists())
            return failed(76, QStringLiteral("Pfad nicht gefunden"));
        if (info.exists() && !info.isWritable())
            return failed(70, QStringLiteral("Zugriff verweigert"));
        return failed(75, QStringLiteral("Fehler beim Zugriff auf Pfad/Datei (") + file.errorString()
                              + QLatin1Char(')'));
    }
    // A name other players know gets a playlist they can open.
    const bool m3u = isM3uFile(fileName);
    const QStringList &songs = lists_.songs(nr == 1 ? 1 : 2);
    // An empty playlist still holds one empty string, so the own format writes a single line end
    // for it, not a file of zero bytes.
    const QByteArray bytes = m3u ? writeM3u8(songs, lists_.pathStyle) : joinPlaylistLines(songs);
    // A short write skips the commit, which is the step that puts the temporary file in place of
    // the old one.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        // Read before cancelWriting, which sets an error code of its own.
        const bool full = file.error() == QFileDevice::ResourceError;
        file.cancelWriting();
        if (full)
            return failed(61, QStringLiteral("Datenträger voll"));
        return failed(57, QStringLiteral("Geräte-E/A-Fehler (") + file.errorString() + QLatin1Char(')'));
    }
    statusText = QStringLiteral("Playliste ") + QString::number(nr)
                 + QStringLiteral(" erfolgreich unter \"") + fileName + QStringLiteral("\" gespeichert!");
    if (m3u)
        statusText += QStringLiteral(" Die Liedprioritäten bleiben nur im eigenen Format (.txt) erhalten.");
    return true;
}

// Leaves the fields, the settings and PlaylistChanged alone; the caller has only the text to tell
// success from failure.
QString PlaylistFiles::FuncSavePlaylist(const QString &fileName, int16_t nr)
{
    QString text;
    save(fileName, nr, text);
    return text;
}

PlaylistFiles::SaveOutcome PlaylistFiles::FuncSavePlaylistAs(int16_t nr)
{
    QString chosen;
    for (;;) {
        const std::optional<QString> answer = dialogs_.saveFile(
            {QStringLiteral("Playliste speichern unter"), kSaveFilter, QStringLiteral("txt"), DialogLastpath, {}});
        if (!answer) {
            fields_.status.setText(cancelledText());
            return SaveOutcome::Cancelled;
        }
        chosen = *answer;
        followDialog(chosen);
        if (nr != 1)
            dialogs_.message(fields_.fileName1.text());
        if (isOtherListsFile(nr, chosen)) {
            refuseOtherListsFile(nr);
            continue;
        }
        break;
    }
    QString text;
    const bool written = save(chosen, nr, text);
    if (written)
        recordFile(nr, chosen);
    fields_.status.setText(text);
    return written ? SaveOutcome::Saved : SaveOutcome::Failed;
}

PlaylistFiles::SaveOutcome PlaylistFiles::SavePlaylist(int16_t nr)
{
    SaveOutcome outcome;
    const QString own = fileNameOf(nr).text();
    if (own.isEmpty()) {
        outcome = FuncSavePlaylistAs(nr);
    } else if (isOtherListsFile(nr, own)) {
        // Opened from the other list's file: saved only under another name.
        refuseOtherListsFile(nr);
        outcome = FuncSavePlaylistAs(nr);
    } else {
        QString text;
        outcome = save(own, nr, text) ? SaveOutcome::Saved : SaveOutcome::Failed;
        fields_.status.setText(text);
    }
    // A cancelled dialog or a failed write leaves the list unsaved.
    if (outcome == SaveOutcome::Saved)
        lists_.changed(nr) = false;
    return outcome;
}

PlaylistFiles::SaveOutcome PlaylistFiles::SavePlaylistAs(int16_t nr)
{
    const SaveOutcome outcome = FuncSavePlaylistAs(nr);
    if (outcome == SaveOutcome::Saved)
        lists_.changed(nr) = false;
    return outcome;
}

} // namespace kiva
