#pragma once

#include "platform/TextLine.h"
#include "platform/doubles/ManualClock.h"
#include "platform/doubles/ScriptedDialogs.h"
#include "playlist/Playlists.h"

#include "LocaleScope.h"
#include "TempDir.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace kiva::test {

// What both reports run on: playlist 1, the status and test lines, the
// dialogs and a clock that moves only when told. Numbers are written the
// German way, so the decimal separator is checked too.
class ReportFixture : public ::testing::Test {
protected:
    LocaleScope locale{QLocale(QLocale::German, QLocale::Germany)};
    TempDir dir;
    platform::ManualClock clock;
    TextLine status;
    TextLine progress; // FTest
    Playlists lists{clock, status};
    platform::ScriptedDialogs dialogs;

    // The report file's lines (UTF-8); each must end with CR LF.
    static QStringList fileLines(const QString &path)
    {
        QString text = QString::fromUtf8(readBytes(path));
        if (text.isEmpty())
            return {};
        EXPECT_TRUE(text.endsWith(QLatin1String("\r\n"))) << path.toStdString();
        text.chop(2);
        const QStringList lines = text.split(QStringLiteral("\r\n"));
        for (const QString &line : lines)
            EXPECT_FALSE(line.contains(u'\r') || line.contains(u'\n')) << line.toStdString();
        return lines;
    }
};

} // namespace kiva::test
