/*
 * Drives an update check as a chain of downloads, where the completion of one decides the next.
 * startCheck and startAutomaticCheck lead through beginCheck to the signed versions file, and
 * comparing it decides whether the player, the updater, both or neither is fetched. fetch_ tells
 * whether a file or its signature is under way; UpdateStep tells what to do once both have
 * arrived. A refused file or failed download ends in abandon, which logs and cleans up, while
 * HandOverToUpdater records an accepted player in the settings for the updater program.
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
const QString kVersionsName = QStringLiteral("KivaMP3Versions.txt");

} // namespace

// download_ is given FLog to write to, so FLog has to stay declared ahead of download_ in the
// class: members are built in declaration order and destroyed in reverse.
UpdateSession::UpdateSession(platform::SettingsStore &settings,
                             const platform::ProgramEnvironment &environment,
                             platform::Dialogs &dialogs, platform::TcpClient &tcp,
                             platform::Ticker &timerTimeout, QObject *parent)
    : QObject(parent), settings_(settings), environment_(environment), dialogs_(dialogs),
      download_(tcp, timerTimeout, FLog)
{
    connect(&download_, &HttpDownload::completed, this, &UpdateSession::onCompleted);
    connect(&download_, &HttpDownload::failed, this, &UpdateSession::onFailed);
    // A timeout does not go through abandon: the fetch is marked as over and the files are
    // removed, but no closing line is logged here.
    connect(&download_, &HttpDownload::timedOut, this, [this] {
        fetch_ = Fetch::None;
        removeDownloads();
    });
}

UpdateSession::~UpdateSession() = default;

void UpdateSession::load()
{
    // Both start methods call this each time; a session already loaded keeps its paths, versions
    // and log.
    if (loaded_)
        return;
    const QString server = QStringLiteral("http://") + settings_.get(keys::UpdateHost) + kDownloads;
    VersionsURL = server + kReleaseVersions;
    PlayerURL = server + kReleasePlayer;
    UpdaterURL = server + kReleaseUpdater;

    const QString dir = environment_.programDirectory();
    const QString program = environment_.programFile();
    PlayerFile = program;
    // Only the last extension is replaced: a program file "Player.x.bin" gives "Player.x.tmp", and
    // a name without a dot just gains ".tmp".
    PlayerTmpFile = dir + QLatin1Char('/') + QFileInfo(program).completeBaseName()
                    + QStringLiteral(".tmp");
    UpdaterPath = dir + QLatin1Char('/') + kReleaseUpdater;
    // Only the versions file has a fallback location. The new player and the staged updater stay
    // in the program directory, which is why downloadBlocked refuses them when it is not writable.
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
    // The two programs are versioned separately: the player as major.minor, the updater as the
    // bare revision number. Each is compared with its own line of the versions file.
    ActUpdateVersion = QString::number(platform::kProgramRevision);
    NewPlayerVersion.clear();
    NewUpdateVersion.clear();
    VersionLines.clear();
    UpdateStep = 0;
    fetch_ = Fetch::None;
    download_.reset();
    FLog.setText({});
    loaded_ = true;
}

// updatePending_ is left alone here, so a recorded hand-off outlasts the unload and
// removeDownloads still spares its player file.
void UpdateSession::unload()
{
    download_.CloseDownload();
    fetch_ = Fetch::None;
    // A sequence cut off here leaves nothing of its downloads behind.
    if (UpdateStep != 0)
        removeDownloads();
    UpdateStep = 0;
    FLog.setText({});
    loaded_ = false;
}

void UpdateSession::startCheck()
{
    load();
    FLog.setText({});
    appendLog(FLog, QStringLiteral("Überprüfe Player Version (aktuelle Version ") + ActPlayerVersion
                        + QStringLiteral(") ..."));
    // Steps: 0 is idle, 1 a check started by the user, 11 a scheduled one. 2 means the player
    // needs no update, 3 that a new player is being fetched, 4 that only the updater is fetched,
    // and 5 that the updater is fetched with a new player already waiting.
    UpdateStep = 1;
    beginCheck();
}

void UpdateSession::startAutomaticCheck()
{
    // A question of the last check still open on screen answers for now.
    if (asking_)
        return;
    load();
    // Unlike startCheck, this writes no opening line and keeps the log of a loaded session. Step
    // 11 makes CheckVersionPlayer ask the user where step 1 would start the player download.
    UpdateStep = 11;
    beginCheck();
}

void UpdateSession::beginCheck()
{
    // A sequence cut off by this one leaves nothing of its downloads behind.
    const bool cutOff = fetch_ != Fetch::None;
    // cutOff has to be taken before this reset, which wipes out the sign that a fetch was still
    // running.
    fetch_ = Fetch::None;
    download_.CloseDownload();
    if (cutOff)
        removeDownloads();
    // Without a key nothing the server says can be believed, not even which
    // version is the newest.
    const QString problem = keyProblem();
    if (!problem.isEmpty()) {
        abandon(problem);
        // The scheduler's slot runs within this call, so its timer is already stopped when
        // startAutomaticCheck returns to it.
        emit checkImpossible();
        return;
    }
    downloadSigned(VersionsURL, VersionsFile, kMaxVersionsFileBytes, false);
}

// Runs twice for each file. The first completion requests the same address and path with
// ".minisig" appended; the second finds both on disk and continues by UpdateStep. Nothing has been
// verified at that point: takeVerifiedVersions and checkProgramFile do that before the content is
// used.
void UpdateSession::onCompleted()
{
    if (fetch_ == Fetch::File) {
        // Nothing runs now, so the progress bar keeps showing the file.
        fetch_ = Fetch::Signature;
        download_.DownloadFile(signatureOf(fetchUrl_), signatureOf(fetchFile_), false,
                               kMaxSignatureBytes);
        return;
    }
    fetch_ = Fetch::None;
    switch (UpdateStep) {
    case 1:
    case 11:
        CheckVersionPlayer();
        break;
    case 2:
    case 3:
        // A new player is checked as soon as it is here: a refused one ends
        // the sequence before the updater is fetched.
        if (UpdateStep == 3
            && !checkProgramFile(PlayerTmpFile, kReleasePlayer, NewPlayerVersion, ActPlayerVersion))
            break;
        CheckVersionUpdate();
        break;
    // Step 4 has no new player, so replacing the updater completes the sequence. Step 5 still has
    // a checked player waiting and goes on to the hand-off, but only if the updater could be
    // installed.
    case 4:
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
    // Copied first because the reset would lose whether the file or its signature failed.
    // fetchFile_ names the signed file in both cases, so the second message can use it as it is.
    const Fetch was = fetch_;
    fetch_ = Fetch::None;
    appendLog(FLog, QStringLiteral("Download fehlgeschlagen: ") + reason + QStringLiteral(" (") + url
                        + QLatin1Char(')'));
    if (was == Fetch::Signature)
        appendLog(FLog, QStringLiteral("Signatur ungültig: ") + fetchFile_
                            + QStringLiteral(" (keine Signatur erhalten)"));
    abandon({});
}

// An empty line means the caller has already logged the reason, as onFailed does. UpdateStep keeps
// its value here; fetch_ being None is what tells beginCheck that no download was cut off.
void UpdateSession::abandon(const QString &line)
{
    if (!line.isEmpty())
        appendLog(FLog, line);
    appendLog(FLog, QString());
    appendLog(FLog, QStringLiteral("Automatisches Update abgebrochen!"), false);
    removeDownloads();
}

// Until the hand-off the new player is just another download and is removed too. Afterwards the
// settings point the updater at it, so a later check or an unload must leave it in place.
void UpdateSession::removeDownloads()
{
    removeWithSignature(VersionsFile);
    removeWithSignature(updaterStagingFile());
    if (!updatePending_)
        removeWithSignature(PlayerTmpFile);
}

std::optional<QByteArray> UpdateSession::takeVerifiedVersions()
{
    QByteArray content, signature;
    QFile file(VersionsFile);
    // Asks for one byte more than allowed, so 4097 bytes in hand prove the file too large without
    // reading it whole. A file that cannot be opened leaves its array empty, and without signature
    // text the check fails.
    if (file.open(QIODevice::ReadOnly))
        content = file.read(kMaxVersionsFileBytes + 1);
    QFile sig(signatureOf(VersionsFile));
    if (sig.open(QIODevice::ReadOnly))
        signature = sig.read(kMaxSignatureBytes + 1);
    // Checked and read from the same bytes; the files are not needed again.
    removeWithSignature(VersionsFile);

    // The key is read again rather than kept from beginCheck, since the settings can change while
    // the download runs.
    const auto key = parsePublicKey(settings_.get(keys::UpdatePublicKey).trimmed());
    if (!key) {
        abandon(keyProblem());
        return std::nullopt;
    }
    const QString why = content.size() > kMaxVersionsFileBytes
                            ? QStringLiteral("Datei zu groß")
                            : verifySignature(content, signature, *key, releaseComment(kReleaseVersions));
    if (why.isEmpty())
        return content;
    abandon(QStringLiteral("Signatur ungültig: ") + VersionsFile + QStringLiteral(" (") + why
            + QLatin1Char(')'));
    return std::nullopt;
}

void UpdateSession::CheckVersionPlayer()
{
    VersionLines.clear();
    const std::optional<QByteArray> content = takeVerifiedVersions();
    if (!content)
        return;
    // "KivaMP3Player: 0.153\r\nKivaMP3Update: 7\r\n" splits into three pieces; the empty last one
    // is dropped and each '\r' cut off, leaving two lines that give the versions "0.153" and "7".
    const QList<QByteArray> lines = content->split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        // The text after the last line end is a line only when not empty.
        if (i == lines.size() - 1 && line.isEmpty())
            break;
        if (line.endsWith('\r'))
            line.chop(1);
        VersionLines << platform::decodeCodePage(line);
    }
    // The lines count by position: player first, updater second. value() yields an empty string
    // for a missing line, and an empty version sorts below the own one, so nothing is downloaded
    // for it.
    NewPlayerVersion = StrRight(VersionLines.value(0), QStringLiteral("KivaMP3Player: "));
    NewUpdateVersion = StrRight(VersionLines.value(1), QStringLiteral("KivaMP3Update: "));

    QString status;
    const int order = compareVersions(ActPlayerVersion, NewPlayerVersion);
    if (order > 0) {
        status = QStringLiteral("Ihre Player Version ist neuer(!) als die neuste Version (")
                 + NewPlayerVersion + QStringLiteral(") !");
        appendLog(FLog, status);
    } else if (order == 0) {
        status = QStringLiteral("Aktuellste Version des Players bereits vorhanden.");
        appendLog(FLog, status);
        // Step 2 tells CheckVersionUpdate that no new player is waiting: it may fetch the updater,
        // but does not hand over.
        UpdateStep = 2;
        CheckVersionUpdate();
    } else if (UpdateStep == 11 && downloadBlocked().isEmpty()) {
        // versionCompared is emitted only after the answer, so the schedule is still active while
        // the question is open; asking_ makes startAutomaticCheck return at once during that time.
        asking_ = true;
        const auto answer = dialogs_.message(
            QStringLiteral("Es ist eine neue Version (") + NewPlayerVersion
                + QStringLiteral(") von KivaMP3 Player verfügbar!\r\n\r\nMöchten Sie den Updatevorgang starten?"),
            platform::MessageButtons::YesNoCancel, QStringLiteral("Neue Version"));
        asking_ = false;
        // Yes only asks for the window to be shown. The player download itself comes from a check
        // begun with startCheck.
        if (answer == platform::MessageAnswer::Yes)
            emit showRequested();
    } else {
        status = QStringLiteral("Neue Player Version (") + NewPlayerVersion + QStringLiteral(") verfügbar");
        const QString blocked = downloadBlocked();
        if (blocked.isEmpty()) {
            appendLog(FLog, status + QStringLiteral(" - Starte Download ..."));
            UpdateStep = 3;
            download_.CloseDownload();
            downloadSigned(PlayerURL, PlayerTmpFile, kMaxProgramFileBytes, true);
        } else {
            // Told, never asked about: no download could follow.
            appendLog(FLog, status);
            appendLog(FLog, blocked);
        }
    }
    // Reached after each completed comparison, whatever its outcome or the user's answer. A
    // refused versions file returns earlier, so the stored date and status stay as they were and
    // the schedule keeps trying.
    settings_.save(keys::LastUpdateCheck, dateTimeText(QDateTime::currentDateTime()));
    settings_.save(keys::LastUpdateCheckStatus, oneShortLine(status, kMaxStatusChars));
    emit versionCompared();
}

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
            // The step carries on whether a player is waiting: 2 becomes 4, which ends with the
            // updater, and 3 becomes 5, which hands over after it.
            if (UpdateStep == 2)
                UpdateStep = 4;
            else if (UpdateStep == 3)
                UpdateStep = 5;
            download_.CloseDownload();
            // Not over the updater itself: it is replaced once its
            // signature has been checked.
            downloadSigned(UpdaterURL, updaterStagingFile(), kMaxProgramFileBytes, true);
            downloading = true;
        } else {
            appendLog(FLog, available);
            appendLog(FLog, blocked);
        }
    }
    // A new player is waiting and no updater is being fetched, so the updater already installed
    // takes the hand-off now. With step 2 there is nothing left to do.
    if (!downloading && UpdateStep == 3)
        HandOverToUpdater();
}

void UpdateSession::HandOverToUpdater()
{
    // The new player was checked when its download ended.
    if (!QFileInfo(UpdaterPath).isExecutable()) {
        abandon(QStringLiteral("Update-Programm nicht gefunden: ") + UpdaterPath);
        return;
    }
    appendLog(FLog, QStringLiteral("Neue Version erfolgreich heruntergeladen."));
    appendLog(FLog, QString());
    appendLog(FLog, QStringLiteral("Einspielen der neuen Version und Neustart des Players ..."));
    // The versions let the updater check the file again against what was
    // announced and what it replaces.
    using platform::SettingsValue;
    // The updater program depends on these values together, so the hand-off is announced only if
    // saving all of them succeeded.
    const bool saved = settings_.saveAll({SettingsValue::of(keys::PlayerPath, PlayerFile),
                                          SettingsValue::of(keys::PlayerPathUpdated, PlayerTmpFile),
                                          SettingsValue::of(keys::PlayerVersion, ActPlayerVersion),
                                          SettingsValue::of(keys::PlayerVersionUpdated, NewPlayerVersion),
                                          SettingsValue::of(keys::PlayerToUpdate, QStringLiteral("1"))});
    if (!saved) {
        abandon(QStringLiteral("Einstellungen für das Update-Programm konnten nicht gespeichert werden."));
        return;
    }
    // Set before the signal, so receivers already see UpdatePending() as true and any clean-up
    // from here on keeps the player file.
    updatePending_ = true;
    emit handedOver();
}

// On false, abandon has already logged the reason and cleaned up, so callers just stop. In step 5
// that also drops the waiting player, unless one was handed over earlier.
bool UpdateSession::installUpdater()
{
    const QString staging = updaterStagingFile();
    if (!checkProgramFile(staging, kReleaseUpdater, NewUpdateVersion, ActUpdateVersion))
        return false;
    const QString error = replaceProgramFile(staging, UpdaterPath);
    if (!error.isEmpty()) {
        abandon(QStringLiteral("Update-Programm kann nicht ersetzt werden: ") + error);
        return false;
    }
    QFile::remove(signatureOf(staging));
    return true;
}

QString UpdateSession::keyProblem() const
{
    const QString key = settings_.get(keys::UpdatePublicKey).trimmed();
    if (key.isEmpty())
        return QStringLiteral("Kein öffentlicher Schlüssel zur Signaturprüfung eingestellt "
                              "(UpdatePublicKey): es wird nichts heruntergeladen und nichts eingespielt.");
    if (!parsePublicKey(key))
        return QStringLiteral("Der eingestellte öffentliche Schlüssel (UpdatePublicKey) ist ungültig: "
                              "es wird nichts heruntergeladen und nichts eingespielt.");
    return {};
}

QString UpdateSession::downloadBlocked() const
{
    if (!environment_.programDirectoryWritable())
        return QStringLiteral("Das Programmverzeichnis ist schreibgeschützt (systemweite Installation): "
                              "diese Installation wird durch Neuinstallieren aktualisiert.");
    return keyProblem();
}

void UpdateSession::downloadSigned(const QString &url, const QString &file, qint64 maxBytes,
                                   bool withProgress)
{
    // Both names are kept because onCompleted derives the signature's address and path from them.
    // maxBytes limits the file alone; the signature has its own limit.
    fetchUrl_ = url;
    fetchFile_ = file;
    fetch_ = Fetch::File;
    download_.DownloadFile(url, file, withProgress, maxBytes);
}

bool UpdateSession::checkProgramFile(const QString &file, const QString &serverName,
                                     const QString &announced, const QString &own)
{
    const auto key = parsePublicKey(settings_.get(keys::UpdatePublicKey).trimmed());
    if (!key) {
        abandon(keyProblem());
        return false;
    }
    // The comparison comes before the signature check and refuses equal versions as well: own
    // "0.153" with announced "0.153" ends here.
    if (compareVersions(own, announced) >= 0) {
        abandon(file + QStringLiteral(": Version ") + announced + QStringLiteral(" ist nicht neuer als ") + own);
        return false;
    }
    // The announced version is part of the expected comment, so a file correctly signed as "0.152"
    // is refused when "0.153" was announced.
    const QString why = verifyFile(file, signatureOf(file), *key, releaseComment(serverName, announced));
    if (why.isEmpty())
        return true;
    abandon(QStringLiteral("Signatur ungültig: ") + file + QStringLiteral(" (") + why + QLatin1Char(')'));
    return false;
}

} // namespace kiva
