#pragma once

#include "TempDir.h"
#include "platform/Platform.h"
#include "platform/doubles/FakePlayerWindow.h"
#include "platform/doubles/FakeTrayIcon.h"
#include "platform/doubles/FixedEnvironment.h"
#include "platform/doubles/RecordingLauncher.h"
#include "platform/doubles/ManualClock.h"
#include "platform/doubles/MemorySettingsStore.h"
#include "platform/doubles/ScriptedDialogs.h"
#include "platform/doubles/ScriptedRandom.h"
#include "platform/doubles/ScriptedMp3Probe.h"
#include "shell/MainWindow.h"
#include "shell/SubMain.h"

#include <QAction>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>
#include <QLineEdit>
#include <QListView>
#include <gtest/gtest.h>

namespace kiva::test {

using namespace kiva;

class ShellTest : public ::testing::Test {
protected:
    test::TempDir dir;
    platform::ScriptedDialogs dialogs;
    platform::ManualClock clock;
    platform::FixedEnvironment environment;
    platform::MemorySettingsStore settings;
    platform::FakePlayerWindow playerWindow;
    platform::ScriptedRandom random;
    platform::ScriptedMp3Probe mp3probe;
    platform::FakeTrayIcon tray;
    platform::RecordingLauncher launcher;
    platform::Platform platform{&dialogs, &clock,    &environment, &playerWindow,
                                &random,  &mp3probe, &tray,        &launcher};

    void set(const QString &key, const QString &value) { settings.values[{"Settings", key}] = value; }

    // A set-up user: a player path and music folders stored.
    void configured()
    {
        set("WinampPath", "/usr/bin/mpv");
        set("UserMP3Directory", "/musik/a\r\n/musik/b");
    }

    std::unique_ptr<KivaMP3PlayerMain> start(const QString &words = {})
    {
        environment.words = words;
        return SubMain(platform, settings);
    }

    static QStringList items(KivaMP3PlayerMain &w)
    {
        QStringList out;
        for (int i = 0; i < w.FPlaylist->model()->rowCount(); ++i)
            out << w.FPlaylist->model()->index(i, 0).data().toString();
        return out;
    }
};

} // namespace kiva::test
