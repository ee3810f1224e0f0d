/*
 * Drives the update as a chain of downloads, each continued from the completed signal of the one
 * before. UpdateStep holds the place in the chain, and fetch_ tells whether the running download
 * is the version list, a program file or that file's signature. The list leads to the comparison
 * of the player version, then of the updater version, and finally to installing the updater or
 * handing the player over to it. Both fields must be set before DownloadFile is called, because
 * onCompleted and onFailed act on them.
 */
#include "UpdateSession.h"

#include "ProgramReplace.h"
#include "Signature.h"
#include "UpdateText.h"
#include "platform/CodePage.h"
#include "platform/Dialogs.h"
#include "platform/ProgramEnvironment.h"
#include "platform/ProgramVersion.h"
#include "platform/SettingsStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace kiva {

namespace {

const QString kDownloads = QStringLiteral("/KivaMP3/Downloads/");
const QString kPlayerName = QStringLiteral("KivaMP3Player");
const QString kUpdaterName = QStringLiteral("KivaMP3Update");
const QString kVersionsName = QStringLiteral("KivaMP3Versions.txt");

} // namespace

UpdateSession::UpdateSession(platform::SettingsStore &settings,
                             const platform::ProgramEnvironment &environment,
                             platform::Dialogs &dialogs, platform::TcpClient &tcp,
                             platform::Ticker &timerTimeout, QObject *parent)
    : QObject(parent), settings_(settings), environment_(environment), dialogs_(dialogs),
      download_(tcp, timerTimeout, FLog)
{
    connect(&download_, &HttpDownload::completed, this, &UpdateSession::onCompleted);
    connect(&download_, &HttpDownload::failed, this, &UpdateSession::onFailed);
    // The time-out has written its own log lines, so only the kind of download is put back here.
    connect(&download_, &HttpDownload::timedOut, this, [this] { fetch_ = Fetch::Plain; });
}

UpdateSession::~UpdateSession() = default;

void UpdateSession::load()
{
    // A session that is already loaded keeps its log, versions and running download, for example
    // when the window opens during an automatic check. After unload the next call reads the host
    // from the settings again.
    if (loaded_)
        return;
    const QString server = QStringLiteral("http://") + settings_.get(keys::UpdateHost) + kDownloads;
    VersionsURL = server + QStringLiteral("Versions.txt");
    PlayerURL = server + kPlayerName;
    UpdaterURL = server + kUpdaterName;

    const QString dir = environment_.programDirectory();
    const QString program = environment_.programFile();
    PlayerFile = program;
    // completeBaseName drops only the last suffix, so a program named a.b.c gets a.b.tmp, in the
    // same directory as the program.
    PlayerTmpFile = dir + QLatin1Char('/') + QFileInfo(program).completeBaseName()
                    + QStringLiteral(".tmp");
    UpdaterPath = dir + QLatin1Char('/') + kUpdaterName;
    if (environment_.programDirectoryWritable()) {
        VersionsFile = dir + QLatin1Char('/') + kVersionsName;
    } else {
        // A system-wide installation can still be checked, from a file of
        // the user's own.
        const QString cache =
            QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
            + QStringLiteral("/KivaMP3Player");
        QDir().mkpath(cache);
        VersionsFile = cache + QLatin1Char('/') + kVersionsName;
    }

    ActPlayerVersion = QStringLiteral("%1.%2").arg(platform::kProgramMajor).arg(platform::kProgramMinor);
    // The revision of the running program serves as the current version of the updater.
    ActUpdateVersion = QString::number(platform::kProgramRevision);
    NewPlayerVersion.clear();
    NewUpdateVersion.clear();
    VersionLines.clear();
    UpdateStep = 0;
    fetch_ = Fetch::Plain;
    download_.reset();
    FLog.setText({});
    loaded_ = true;
}

void UpdateSession::unload()
{
    // The download ends first, so that it cannot write to the log or signal completion after the
    // state below has been cleared.
    download_.CloseDownload();
    fetch_ = Fetch::Plain;
    UpdateStep = 0;
    FLog.setText({});
    loaded_ = false;
}

void UpdateSession::startCheck()
{
    // Comes first because the log line and the download below use the version and paths that load
    // fills in.
    load();
    FLog.setText({});
    appendLog(FLog, QStringLiteral("Überprüfe Player Version (aktuelle Version ") + ActPlayerVersion
                        + QStringLiteral(") ..."));
    // Step 1 lets CheckVersionPlayer go straight on to the download of a newer player.
    UpdateStep = 1;
    fetch_ = Fetch::Plain;
    download_.CloseDownload();
    download_.DownloadFile(VersionsURL, VersionsFile, false);
}

void UpdateSession::startAutomaticCheck()
{
    // A question of the last check still open on screen answers for now.
    if (asking_)
        return;
    load();
    // Step 11 makes CheckVersionPlayer ask the user about a newer player instead of downloading
    // it.
    UpdateStep = 11;
    fetch_ = Fetch::Plain;
    download_.CloseDownload();
    download_.DownloadFile(VersionsURL, VersionsFile, false);
}

// Continues the chain after a finished download. A program file is not used yet at this point: its
// signature is fetched first, and only when that has arrived does the switch below act on
// UpdateStep.
void UpdateSession::onCompleted()
{
    if (fetch_ == Fetch::ProgramFile) {
        // Nothing runs now, so the progress bar keeps showing the file.
        fetch_ = Fetch::Signature;
        download_.DownloadFile(signatureOf(programUrl_), signatureOf(programFile_), false);
        return;
    }
    fetch_ = Fetch::Plain;
    // Steps 1 and 11 have just received the version list. Step 3 has the new player, step 4 a new
    // updater alone, and step 5 a new updater while the new player is already waiting.
    switch (UpdateStep) {
    case 1:
    case 11:
        CheckVersionPlayer();
        break;
    case 2:
    case 3:
        CheckVersionUpdate();
        break;
    case 4:
        // installUpdater logs its own failure, so there is nothing to add when it returns false.
        if (installUpdater()) {
            appendLog(FLog, QStringLiteral("Update-Programm wurde aktualisiert."));
            appendLog(FLog, QString());
            appendLog(FLog, QStringLiteral("Automatisches Update erfolgreich abgeschlossen."));
        }
        break;
    case 5:
        if (installUpdater())
            HandOverToUpdater();
        break;
    default:
        break;
    }
}

void UpdateSession::onFailed(const QString &url, const QString &reason)
{
    // Remembered before the reset, because the clean-up below depends on which download failed.
    const Fetch was = fetch_;
    fetch_ = Fetch::Plain;
    appendLog(FLog, QStringLiteral("Download fehlgeschlagen: ") + reason + QStringLiteral(" (") + url
                        + QLatin1Char(')'));
    // The program file itself had arrived completely, but without a signature it cannot be
    // checked, so it must not stay behind. When the program file fails instead, HttpDownload
    // leaves the local file unchanged and nothing needs removing.
    if (was == Fetch::Signature) {
        removeWithSignature(programFile_);
        appendLog(FLog, QStringLiteral("Signatur ungültig: ") + programFile_
                            + QStringLiteral(" (keine Signatur erhalten)"));
    }
    // The reason is already in the log, so only the closing lines are added.
    abandon({});
}

void UpdateSession::abandon(const QString &line)
{
    if (!line.isEmpty())
        appendLog(FLog, line);
    appendLog(FLog, QString());
    appendLog(FLog, QStringLiteral("Automatisches Update abgebrochen!"), false);
}

// Reads the version list and compares the player version. Equal versions lead on to the updater
// check, and a newer one on the server leads to a question or a download, depending on UpdateStep.
void UpdateSession::CheckVersionPlayer()
{
    VersionLines.clear();
    QFile file(VersionsFile);
    if (file.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = file.readAll().split('\n');
        // Two lines that both end in CR LF split into three parts at LF; the last is empty and
        // dropped, and the CR is cut from the others.
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QByteArray line = lines[i];
            // The text after the last line end is a line only when not empty.
            if (i == lines.size() - 1 && line.isEmpty())
                break;
            if (line.endsWith('\r'))
                line.chop(1);
            VersionLines << platform::decodeCodePage(line);
        }
    }
    // value() yields an empty string for a missing line, so a short or unreadable list does not
    // cause an access out of range.
    NewPlayerVersion = StrRight(VersionLines.value(0), QStringLiteral("KivaMP3Player: "));
    NewUpdateVersion = StrRight(VersionLines.value(1), QStringLiteral("KivaMP3Update: "));

    QString status;
    // Above 0 the installed version is newer, below 0 the server has a newer one.
    const int order = compareVersions(ActPlayerVersion, NewPlayerVersion);
    if (order > 0) {
        status = QStringLiteral("Ihre Player Version ist neuer(!) als die neuste Version (")
                 + NewPlayerVersion + QStringLiteral(") !");
        appendLog(FLog, status);
    } else if (order == 0) {
        status = QStringLiteral("Aktuellste Version des Players bereits vorhanden.");
        appendLog(FLog, status);
        // Step 2 means that the player is current, so a newer updater can be installed without a
        // hand-over afterwards.
        UpdateStep = 2;
        CheckVersionUpdate();
    } else if (UpdateStep == 11) {
        // Set while the question is open, so that startAutomaticCheck leaves the session alone
        // until it is answered.
        asking_ = true;
        const auto answer = dialogs_.message(
            QStringLiteral("Es ist eine neue Version (") + NewPlayerVersion
                + QStringLiteral(") von KivaMP3 Player verfügbar!\r\n\r\nMöchten Sie den Updatevorgang starten?"),
            platform::MessageButtons::YesNoCancel, QStringLiteral("Neue Version"));
        asking_ = false;
        // Yes only asks for the window to be shown; no download starts here, that takes a call of
        // startCheck.
        if (answer == platform::MessageAnswer::Yes)
            emit showRequested();
    } else {
        status = QStringLiteral("Neue Player Version (") + NewPlayerVersion + QStringLiteral(") verfügbar");
        const QString blocked = downloadBlocked();
        if (blocked.isEmpty()) {
            appendLog(FLog, status + QStringLiteral(" - Starte Download ..."));
            UpdateStep = 3;
            download_.CloseDownload();
            downloadProgramFile(PlayerURL, PlayerTmpFile);
        } else {
            appendLog(FLog, status);
            appendLog(FLog, blocked);
        }
    }
    // Reached from each branch above, even when a download has just been started, so the time of
    // the check is recorded as soon as versions have been compared. The signal then stops the
    // scheduler's timer.
    settings_.save(keys::LastUpdateCheck, dateTimeText(QDateTime::currentDateTime()));
    settings_.save(keys::LastUpdateCheckStatus, status);
    emit versionCompared();
}

// Compares the updater version and runs in step 2 with the player current, or in step 3 with a new
// player downloaded.
void UpdateSession::CheckVersionUpdate()
{
    appendLog(FLog, QStringLiteral("Überprüfe Update-Programm Version (aktuelle Version ")
                        + ActUpdateVersion + QStringLiteral(") ..."));
    bool downloading = false;
    const int order = compareVersions(ActUpdateVersion, NewUpdateVersion);
    if (order > 0) {
        appendLog(FLog, QStringLiteral("Ihre Update Version ist neuer(!) als die neuste Version (")
                            + NewUpdateVersion + QStringLiteral(") !"));
    } else if (order == 0) {
        appendLog(FLog, QStringLiteral("Aktuellste Version des Update-Programms bereits vorhanden."));
    } else {
        const QString available =
            QStringLiteral("Neue Update-Programm Version (") + NewUpdateVersion + QStringLiteral(") verfügbar");
        const QString blocked = downloadBlocked();
        if (blocked.isEmpty()) {
            appendLog(FLog, available + QStringLiteral(" - Starte Download ..."));
            // Keeps apart what follows the updater download: 2 becomes 4 and ends with the new
            // updater, 3 becomes 5 and still has to hand over the waiting player.
            if (UpdateStep == 2)
                UpdateStep = 4;
            else if (UpdateStep == 3)
                UpdateStep = 5;
            download_.CloseDownload();
            // Not over the updater itself: it is replaced once its
            // signature has been checked.
            downloadProgramFile(UpdaterURL, updaterStagingFile());
            downloading = true;
        } else {
            appendLog(FLog, available);
            appendLog(FLog, blocked);
        }
    }
    // In step 3 the new player is waiting, so the hand-over follows at once when the updater is
    // current, newer than the server's or blocked from download. With a download running,
    // onCompleted does it in step 5.
    if (!downloading && UpdateStep == 3)
        HandOverToUpdater();
}

// Checks the downloaded player and leaves its paths in the settings for the updater. By now a
// newer updater has already been installed.
void UpdateSession::HandOverToUpdater()
{
    // The signature of the player is verified here, not on arrival. On failure checkProgramFile
    // has already removed the file and logged the reason.
    if (!checkProgramFile(PlayerTmpFile))
        return;
    // Tested before the settings are written, so that no update is announced there that could not
    // be started.
    if (!QFileInfo(UpdaterPath).isExecutable()) {
        abandon(QStringLiteral("Update-Programm nicht gefunden: ") + UpdaterPath);
        return;
    }
    appendLog(FLog, QStringLiteral("Neue Version erfolgreich heruntergeladen."));
    appendLog(FLog, QString());
    appendLog(FLog, QStringLiteral("Einspielen der neuen Version und Neustart des Players ..."));
    // The saves stop at the first failure, and PlayerToUpdate comes last, so it is set only after
    // both paths have been stored.
    const bool saved = settings_.save(keys::PlayerPath, PlayerFile)
                       && settings_.save(keys::PlayerPathUpdated, PlayerTmpFile)
                       && settings_.save(keys::PlayerToUpdate, QStringLiteral("1"));
    if (!saved) {
        abandon(QStringLiteral("Einstellungen für das Update-Programm konnten nicht gespeichert werden."));
        return;
    }
    // Set before the signal, so that directly connected slots already find it true.
    updatePending_ = true;
    emit handedOver();
}

// Verifies the staged updater and renames it over the installed one. A false return means that the
// reason is logged and the staged files are deleted.
bool UpdateSession::installUpdater()
{
    const QString staging = updaterStagingFile();
    if (!checkProgramFile(staging))
        return false;
    const QString error = replaceProgramFile(staging, UpdaterPath);
    if (!error.isEmpty()) {
        removeWithSignature(staging);
        abandon(QStringLiteral("Update-Programm kann nicht ersetzt werden: ") + error);
        return false;
    }
    // The rename has moved the program file away, so only its signature is left to delete.
    QFile::remove(signatureOf(staging));
    return true;
}

// Gives the reason why a program file must not be downloaded, or an empty text. Asking beforehand
// avoids fetching a file that could not be stored beside the program or could not be verified for
// lack of a usable key.
QString UpdateSession::downloadBlocked() const
{
    if (!environment_.programDirectoryWritable())
        return QStringLiteral("Das Programmverzeichnis ist schreibgeschützt (systemweite Installation): "
                              "diese Installation wird durch Neuinstallieren aktualisiert.");
    if (!parsePublicKey(settings_.get(keys::UpdatePublicKey).trimmed()))
        return QStringLiteral("Kein öffentlicher Schlüssel zur Signaturprüfung eingestellt "
                              "(UpdatePublicKey): es wird nichts heruntergeladen und nichts eingespielt.");
    return {};
}

void UpdateSession::downloadProgramFile(const QString &url, const QString &file)
{
    // Kept for onCompleted, which derives the signature's URL and file from them, and for
    // onFailed, which removes the file. Callers close the previous download first.
    programUrl_ = url;
    programFile_ = file;
    fetch_ = Fetch::ProgramFile;
    download_.DownloadFile(url, file, true);
}

// Returns true only for a valid signature. Otherwise the file and its signature are deleted and
// the update is abandoned, so callers simply return.
bool UpdateSession::checkProgramFile(const QString &file)
{
    const QString why =
        verifyFile(file, signatureOf(file), settings_.get(keys::UpdatePublicKey));
    if (why.isEmpty())
        return true;
    removeWithSignature(file);
    abandon(QStringLiteral("Signatur ungültig: ") + file + QStringLiteral(" (") + why + QLatin1Char(')'));
    return false;
}

} // namespace kiva
