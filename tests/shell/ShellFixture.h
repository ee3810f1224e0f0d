#pragma once

#include "CoreRig.h"
#include "TempDir.h"
#include "appearance/SkinControl.h"
#include "playlist/SongListView.h"
#include "shell/KivaCore.h"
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

class ShellTest : public ::testing::Test, protected PlatformDoubles {
protected:
    test::TempDir dir;

    void set(const QString &key, const QString &value) { settings.values[{"Settings", key}] = value; }

    // A set-up user: a player path and music folders stored.
    void configured()
    {
        set("WinampPath", "/usr/bin/mpv");
        set("UserMP3Directory", "/musik/a\r\n/musik/b");
    }

    Program program;

    // The program lies where the build put it, with its button faces.
    ShellTest() { environment.directory = QStringLiteral(KIVA_PROGRAM_DIR); }
    ~ShellTest() override { stop(); }

    // The program as the entry starts it; it lives until the next start or
    // the end of the test.
    KivaMP3PlayerMain *start(const QString &words = {}) { return startOn(settings, words); }
    // The same on another settings store, such as a real one.
    KivaMP3PlayerMain *startOn(platform::SettingsStore &store, const QString &words = {})
    {
        stop();
        environment.words = words;
        program = SubMain(platform, store);
        return program.window.get();
    }
    void stop()
    {
        program.window.reset();
        program.core.reset();
    }
    KivaCore &core() { return *program.core; }

    static QStringList items(KivaMP3PlayerMain &w)
    {
        QStringList out;
        for (int i = 0; i < w.FPlaylist->model()->rowCount(); ++i)
            out << w.FPlaylist->model()->index(i, 0).data().toString();
        return out;
    }
};

} // namespace kiva::test
