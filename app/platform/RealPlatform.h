/*
 * Owns one instance of each platform effect as a plain member and lends them out by pointer or
 * reference. What bundle() returns points into this object, which therefore has to outlive every
 * user of the bundle.
 */
#pragma once

#include "Clock.h"
#include "Mp3ProbeLibrary.h"
#include "MpvPlayerWindow.h"
#include "Platform.h"
#include "ProgramEnvironment.h"
#include "DBusSessionBus.h"
#include "ProgramLauncher.h"
#include "QtDialogs.h"
#include "Random.h"
#include "SystemPower.h"
#include "SystemSessionEnd.h"
#include "SystemTrayIcon.h"
#include "TcpClient.h"
#include "Ticker.h"

namespace kiva::platform {

// The real platform effects, assembled in one place for the program and
// the benchmarks.
class RealPlatform {
public:
    explicit RealPlatform(MpvPlayerOptions playerOptions = {});

    Platform bundle();
    QtDialogs &dialogs() { return dialogs_; }
    MpvPlayerWindow &player() { return player_; }
    SystemSessionEnd &sessionEnd() { return sessionEnd_; }

private:
    QtDialogs dialogs_;
    SystemClock clock_;
    // Must stay declared before mp3probe_: members are built in this order, and the constructor
    // reads the program directory from here for the probe.
    ProcessEnvironment environment_;
    MpvPlayerWindow player_;
    SystemRandom random_;
    Mp3ProbeLibrary mp3probe_;
    SystemTrayIcon tray_;
    DetachedLauncher launcher_;
    LogindPower power_;
    SocketTcpClient tcp_;
    TimerTicker downloadTimer_;
    TimerTicker updateCheckTimer_;
    DBusSessionBus sessionBus_;
    SystemSessionEnd sessionEnd_;
};

} // namespace kiva::platform
