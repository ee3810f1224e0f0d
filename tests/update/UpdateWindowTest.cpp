/*
 * Checks that the update window shows the state of the session it is given: log, timeout count and
 * download progress. The tests play server and clock themselves through tcp and timeout, so each
 * step happens exactly when a test asks for it. The windows live on the heap behind a QPointer,
 * because closing one through its cancel button deletes it, while the other tests delete theirs at
 * the end.
 */
#include "update/KivaMP3Update.h"

#include "FakeSession.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace kiva;

namespace {

// The test bodies are subclasses of this fixture, so they reach session, tcp, timeout and dir
// despite the protected base. Each test gets a new fixture and with it a new session.
class UpdateWindowTest : public ::testing::Test, protected test::FakeSession {};

} // namespace

TEST_F(UpdateWindowTest, ControlsAndTexts)
{
    QPointer<KivaMP3Update> w = new KivaMP3Update(*session);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Kiva MP3 Update"));
    EXPECT_EQ(w->objectName(), QStringLiteral("KivaMP3Update"));
    for (const char *name : {"Label1", "BStart", "BCancel", "FLog", "ProgressBar", "ProgressInfo",
                             "ProgressPercent", "Label2", "FTest"})
        EXPECT_NE(w->findChild<QWidget *>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(w->Label1->text(),
              QStringLiteral("Willkommen beim automatischen Update von Kiva MP3. Bitte stellen Sie, falls "
                             "nicht schon vorhanden, eine Internetverbindung her und beginnen das Update "
                             "mit dem Button \"Start\"."));
    EXPECT_EQ(w->BStart->text(), QStringLiteral("&Start"));
    EXPECT_EQ(w->BCancel->text(), QStringLiteral("&Abbrechen"));
    EXPECT_EQ(w->Label2->text(), QStringLiteral("Timeout:"));
    EXPECT_EQ(w->FLog->text(), QString());
    delete w;
}

TEST_F(UpdateWindowTest, ShowsTheSessionAndResetsItWhenClosed)
{
    QPointer<KivaMP3Update> w = new KivaMP3Update(*session);
    w->show();
    QTest::mouseClick(w->BStart, Qt::LeftButton);
    EXPECT_EQ(w->FLog->text(), QStringLiteral("Überprüfe Player Version (aktuelle Version 0.152) ...\n"));
    EXPECT_EQ(session->UpdateStep, 1);
    tcp.accept();
    tcp.deliver("HTTP/1.0 200 OK\r\nContent-Length: 4096\r\n\r\n");
    timeout.fire(3);
    EXPECT_EQ(w->FTest->text(), QStringLiteral("3"));

    QTest::mouseClick(w->BCancel, Qt::LeftButton);
    QTest::qWait(0);
    // Delivers the pending deferred deletion now, so that the QPointer is null before the next
    // check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
    // The session outlives the window, so closing has to cut the connection, stop the timer and
    // put step and log back for the next window to start afresh.
    EXPECT_FALSE(tcp.open);
    EXPECT_FALSE(timeout.isActive());
    EXPECT_EQ(session->UpdateStep, 0);
    EXPECT_EQ(session->FLog.text(), QString());
}

TEST_F(UpdateWindowTest, OpenedAfterAnAutomaticCheckShowsItsLog)
{
    session->startAutomaticCheck();
    timeout.fire(15);
    // Created only after the time-out has happened: the window must take over the log the session
    // already holds, since no later change would bring it.
    QPointer<KivaMP3Update> w = new KivaMP3Update(*session);
    EXPECT_EQ(w->FLog->text(), QStringLiteral("Zeitüberschreitung beim Warten auf Antwort...\n\n"
                                              "Automatisches Update abgebrochen!"));
    EXPECT_EQ(session->UpdateStep, 11);
    delete w;
}

TEST_F(UpdateWindowTest, ProgressBarFollowsAProgramDownload)
{
    session->load();
    QPointer<KivaMP3Update> w = new KivaMP3Update(*session);
    // Compared with later, so the test does not depend on the bar's initial value.
    const int before = w->ProgressBar->value();
    session->download().DownloadFile(QStringLiteral("http://h/KivaMP3/Downloads/Versions.txt"),
                                     dir.file(QStringLiteral("v")), false, 4096);
    tcp.accept();
    // Half of the 10 bytes have arrived, yet the version file's download must leave bar and text
    // untouched.
    tcp.deliver("HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\n12345");
    EXPECT_EQ(w->ProgressBar->value(), before);
    EXPECT_EQ(w->ProgressInfo->text(), QString());

    session->download().CloseDownload();
    session->download().DownloadFile(QStringLiteral("http://h/KivaMP3/Downloads/KivaMP3Player"),
                                     dir.file(QStringLiteral("p")), true, 1 << 20);
    tcp.accept();
    tcp.deliver("HTTP/1.0 200 OK\r\nContent-Length: 20480\r\n\r\n");
    // 5120 of 20480 bytes are 5 kb of 20 kb, which makes 25 %. The bar itself counts bytes, with
    // the Content-Length as its maximum.
    tcp.deliver(QByteArray(5120, 'p'));
    EXPECT_EQ(w->ProgressBar->maximum(), 20480);
    EXPECT_EQ(w->ProgressBar->value(), 5120);
    EXPECT_EQ(w->ProgressInfo->text(), QStringLiteral("5 kb / 20 kb"));
    EXPECT_EQ(w->ProgressPercent->text(), QStringLiteral("25 %"));
    delete w;
}
