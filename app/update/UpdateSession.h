#pragma once

#include "HttpDownload.h"
#include "platform/TextLine.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace kiva {

namespace platform {
class Dialogs;
class ProgramEnvironment;
class SettingsStore;
class TcpClient;
class Ticker;
} // namespace platform

// One run of the update check: fetch the versions file, compare, download a
// newer player or updater, verify their signatures, and record the hand-off
// to the updater program. Lives in the application core, so an automatic
// check runs without the update window; the window is a view of it.
class UpdateSession : public QObject {
    Q_OBJECT
public:
    // The most a download may bring: the versions file, and a program file.
    static constexpr qint64 kMaxVersionsFileBytes = 4 * 1024;
    static constexpr qint64 kMaxProgramFileBytes = 256 * 1024 * 1024;
    // "LastUpdateCheckStatus" holds one short line, whatever the server says.
    static constexpr qsizetype kMaxStatusChars = 120;

    UpdateSession(platform::SettingsStore &settings, const platform::ProgramEnvironment &environment,
                  platform::Dialogs &dialogs, platform::TcpClient &tcp,
                  platform::Ticker &timerTimeout, QObject *parent = nullptr);
    ~UpdateSession() override;

    // Loading sets the fields; they and the log stay until unload, which
    // ends a running download and forgets where the sequence stood.
    void load();
    void unload();
    bool loaded() const { return loaded_; }

    // The start button: a check the user watches.
    void startCheck();
    // The check of the automatic schedule (loads first when needed).
    void startAutomaticCheck();

    // Set once a new player has been handed over; the updater program then
    // has to be started when the program ends.
    bool UpdatePending() const { return updatePending_; }

    QString VersionsURL;
    QString PlayerURL;
    QString UpdaterURL;
    QString VersionsFile;
    QString PlayerFile;
    QString PlayerTmpFile;
    QString UpdaterPath;
    QString ActPlayerVersion;
    QString ActUpdateVersion;
    QString NewPlayerVersion;
    QString NewUpdateVersion;
    QStringList VersionLines;
    int16_t UpdateStep = 0;

    TextLine FLog;
    HttpDownload &download() { return download_; }

    // Where a new updater program waits for its signature check.
    QString updaterStagingFile() const { return UpdaterPath + QStringLiteral(".tmp"); }

signals:
    // A comparison of the player version has been completed: no further
    // automatic attempt in this run.
    void versionCompared();
    // No check can succeed in this run (no usable key): no further
    // automatic attempt either.
    void checkImpossible();
    // The user wants to see the update window (answer to "Neue Version").
    void showRequested();
    // The hand-off is recorded: the program should close now; it starts the
    // updater program on its way out.
    void handedOver();

private:
    void beginCheck();
    void onCompleted();
    void onFailed(const QString &url, const QString &reason);
    void CheckVersionPlayer();
    void CheckVersionUpdate();
    void HandOverToUpdater();
    bool installUpdater();
    // Why nothing the server sends can be trusted; empty with a usable key.
    QString keyProblem() const;
    // Why program files may not be fetched here; empty when they may.
    QString downloadBlocked() const;
    // A file and then its signature beside it.
    void downloadSigned(const QString &url, const QString &file, qint64 maxBytes, bool withProgress);
    // The versions file when its signature holds; removes it either way.
    std::optional<QByteArray> takeVerifiedVersions();
    // A program file signed as `serverName` of exactly the announced
    // version, which must be newer than the own one; a refused file is
    // deleted and the sequence ends.
    bool checkProgramFile(const QString &file, const QString &serverName, const QString &announced,
                          const QString &own);
    void abandon(const QString &line);
    // The downloaded files, except a player handed over.
    void removeDownloads();

    platform::SettingsStore &settings_;
    const platform::ProgramEnvironment &environment_;
    platform::Dialogs &dialogs_;
    HttpDownload download_;
    bool loaded_ = false;
    bool updatePending_ = false;
    bool asking_ = false;
    // Every file is fetched in two downloads: the file, then its signature.
    enum class Fetch { None, File, Signature };
    Fetch fetch_ = Fetch::None;
    QString fetchUrl_;
    QString fetchFile_;
};

} // namespace kiva
