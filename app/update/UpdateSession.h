#pragma once

#include "HttpDownload.h"
#include "platform/TextLine.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>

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
    // The user wants to see the update window (answer to "Neue Version").
    void showRequested();
    // The hand-off is recorded: the program should close now; it starts the
    // updater program on its way out.
    void handedOver();

private:
    void onCompleted();
    void onFailed(const QString &url, const QString &reason);
    void CheckVersionPlayer();
    void CheckVersionUpdate();
    void HandOverToUpdater();
    bool installUpdater();
    // Why program files may not be fetched here; empty when they may.
    QString downloadBlocked() const;
    void downloadProgramFile(const QString &url, const QString &file);
    bool checkProgramFile(const QString &file);
    void abandon(const QString &line);

    platform::SettingsStore &settings_;
    const platform::ProgramEnvironment &environment_;
    platform::Dialogs &dialogs_;
    HttpDownload download_;
    bool loaded_ = false;
    bool updatePending_ = false;
    bool asking_ = false;
    // A program file is fetched in two downloads: the file, then its
    // signature beside it.
    enum class Fetch { Plain, ProgramFile, Signature };
    Fetch fetch_ = Fetch::Plain;
    QString programUrl_;
    QString programFile_;
};

} // namespace kiva
