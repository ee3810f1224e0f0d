/*
 * Drives one HTTP/1.0 download against a fake connection and a hand-fired timer, so a test decides
 * which bytes arrive in which data event and when a second passes. A test calls start(), which
 * closes an earlier download, requests the URL and accepts the connection; deliver() then raises a
 * data event and hangUp() ends the response. The outcome is read from the signal spies, the target
 * file and the progress values. Two plain tests check the request text and the URL parser without
 * a connection.
 */
#include "update/HttpDownload.h"

#include "TempDir.h"
#include "platform/doubles/FakeTcpClient.h"
#include "platform/doubles/ManualTicker.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace kiva;
using kiva::test::readBytes;

namespace {

// The length is only what the header announces; the short and long body cases pass one that does
// not match the bytes sent after it.
QByteArray header(qint64 length, const QByteArray &status = "HTTP/1.0 200 OK")
{
    return status + "\r\nContent-Length: " + QByteArray::number(length) + "\r\n\r\n";
}

class HttpDownloadTest : public ::testing::Test {
protected:
    test::TempDir dir;
    platform::FakeTcpClient tcp;
    platform::ManualTicker timer;
    TextLine log;
    HttpDownload dl{tcp, timer, log};
    QSignalSpy completed{&dl, &HttpDownload::completed};
    QSignalSpy failed{&dl, &HttpDownload::failed};
    QString target = dir.file(QStringLiteral("Versions.txt"));

    void start(bool progress = false, const QString &url = QStringLiteral("http://update.example/KivaMP3/Downloads/Versions.txt"))
    {
        // Tests with a table call start() repeatedly on the same object, so a download left over
        // is closed first. With none running, closing does nothing.
        dl.CloseDownload();
        dl.DownloadFile(url, target, progress);
        tcp.accept();
    }
};

} // namespace

TEST(HttpRequest, FixedTemplateWithPathAndHost)
{
    const QString expected = QStringLiteral(
        "GET /KivaMP3/Downloads/Versions.txt HTTP/1.0\r\n"
        "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, "
        "application/vnd.ms-powerpoint, application/vnd.ms-excel, application/msword, "
        "application/x-comet, */*\r\n"
        "Accept-Language: en\r\n"
        "Accept-Encoding: gzip , deflate\r\n"
        "Cache-Control: no-cache\r\n"
        "Proxy-Connection: Keep-Alive\r\n"
        "User-Agent: RUZ Agent 1.0\r\n"
        "Host: update.example\r\n"
        "\r\n");
    EXPECT_EQ(httpRequest(QStringLiteral("/KivaMP3/Downloads/Versions.txt"),
                          QStringLiteral("update.example")),
              expected);
}

TEST(HttpUrl, HostPortAndPath)
{
    // hostPart keeps the port as written and goes into the Host header, while host and port are
    // what the connection uses. Without a port it is 80, without a path "/"; 0, 70000 and text are
    // refused as ports.
    const struct {
        const char *url;
        bool valid;
        const char *hostPart, *host;
        int port;
        const char *path;
    } cases[] = {
        {"http://update.example/KivaMP3/Downloads/Versions.txt", true, "update.example",
         "update.example", 80, "/KivaMP3/Downloads/Versions.txt"},
        {"http://update.example", true, "update.example", "update.example", 80, "/"},
        {"http://127.0.0.1:8080/a", true, "127.0.0.1:8080", "127.0.0.1", 8080, "/a"},
        {"http://host:0/a", false, "", "", 0, ""},
        {"http://host:70000/a", false, "", "", 0, ""},
        {"http://host:x/a", false, "", "", 0, ""},
    };
    for (const auto &c : cases) {
        const auto a = parseHttpUrl(QString::fromLatin1(c.url));
        ASSERT_EQ(a.has_value(), c.valid) << c.url;
        if (!a)
            continue;
        EXPECT_EQ(a->hostPart, QString::fromLatin1(c.hostPart)) << c.url;
        EXPECT_EQ(a->host, QString::fromLatin1(c.host)) << c.url;
        EXPECT_EQ(a->port, c.port) << c.url;
        EXPECT_EQ(a->path, QString::fromLatin1(c.path)) << c.url;
    }
}

TEST_F(HttpDownloadTest, SendsTheRequestToTheHostAndPortOfTheUrl)
{
    start(false, QStringLiteral("http://127.0.0.1:8080/KivaMP3/Downloads/Versions.txt"));
    EXPECT_EQ(tcp.host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(tcp.port, 8080);
    EXPECT_TRUE(tcp.sent.startsWith("GET /KivaMP3/Downloads/Versions.txt HTTP/1.0\r\n"));
    EXPECT_TRUE(tcp.sent.contains("\r\nHost: 127.0.0.1:8080\r\n\r\n"));
    EXPECT_TRUE(timer.isActive());
    EXPECT_EQ(timer.interval, 1000);
}

TEST_F(HttpDownloadTest, HeaderChunkSplits)
{
    const QByteArray body = "KivaMP3Player: 0.153\r\nKivaMP3Update: 2\r\n";
    const QByteArray head = header(body.size());
    // A header of exactly 350 bytes.
    QByteArray head350 = "HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nX-Pad: ";
    // The text so far is 44 bytes and 4 go to the closing line ends, so the padding is 350 - 44 -
    // 4 = 302 bytes.
    head350 += QByteArray(350 - head350.size() - 4, 'p') + "\r\n\r\n";
    ASSERT_EQ(head350.size(), 350);
    // The pieces the server's bytes arrive in, and how many body bytes the
    // first data event takes.
    const struct {
        const char *name;
        QList<QByteArray> pieces;
        qsizetype firstBodyBytes;
    } cases[] = {
        {"header alone first", {head, body}, 0},
        {"350 bytes end exactly with the header", {head350 + body, ""}, 0},
        {"one body byte in the first chunk", {head + body.left(1), body.mid(1)}, 1},
        {"whole response at once", {head + body}, body.size()},
    };
    // Sent at once, the 39-byte header and the 40-byte body fit into the first 350 bytes, so
    // progress reads 40. After the 350-byte header nothing of the body has been taken yet, and the
    // empty second piece is the data event that fetches it.
    for (const auto &c : cases) {
        start(true);
        tcp.deliver(c.pieces[0]);
        EXPECT_FALSE(dl.HeaderPending) << c.name;
        EXPECT_EQ(dl.progressValue(), c.firstBodyBytes) << c.name;
        for (qsizetype i = 1; i < c.pieces.size(); ++i)
            tcp.deliver(c.pieces[i]);
        tcp.hangUp();
        EXPECT_EQ(readBytes(target), body) << c.name;
    }
    EXPECT_EQ(completed.size(), 4);
    EXPECT_EQ(failed.size(), 0);
}

TEST_F(HttpDownloadTest, OnlyTheFirst350BytesGoThroughTheHeaderPhase)
{
    const QByteArray body(1000, 'x');
    const QByteArray response = header(body.size()) + body;
    start(true);
    tcp.deliver(response);
    // The header is 41 bytes, so the first event takes 350 - 41 = 309 body bytes and leaves 1041 -
    // 350 = 691 waiting.
    EXPECT_EQ(tcp.bytesWaiting(), response.size() - 350);
    EXPECT_EQ(dl.progressValue(), 350 - header(body.size()).size());
    EXPECT_EQ(dl.progressMaximum(), 1000);
    // The rest goes with the next data event.
    tcp.deliver("");
    EXPECT_EQ(tcp.bytesWaiting(), 0);
    EXPECT_EQ(dl.progressValue(), 1000);
    tcp.hangUp();
    EXPECT_EQ(readBytes(target), body);
    EXPECT_EQ(completed.size(), 1);
}

TEST_F(HttpDownloadTest, BytesStillWaitingWhenTheServerClosesBelongToTheFile)
{
    const QByteArray body(600, 'y');
    start();
    // Header and body are 640 bytes, so 290 are still unread after this event. hangUp() follows
    // without another data event, and the download must fetch them before it judges the length.
    tcp.deliver(header(body.size()) + body);
    tcp.hangUp();
    EXPECT_EQ(readBytes(target), body);
    EXPECT_EQ(completed.size(), 1);
}

TEST_F(HttpDownloadTest, BodyIsStoredAsReceived)
{
    const QByteArray body = QByteArray::fromHex("1f8b0800000000000003") + QByteArray(3, '\0');
    start();
    // The body stays encoded although the header names gzip. Its zero bytes would cut the file
    // short if it were handled as zero-terminated text.
    tcp.deliver("HTTP/1.0 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: "
                + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    tcp.hangUp();
    EXPECT_EQ(readBytes(target), body);
}

TEST_F(HttpDownloadTest, FailedResponsesLeaveTheFileAsItWas)
{
    // The 400 filler bytes push the blank line beyond the first 350 bytes, where the end of the
    // header is expected.
    const QByteArray longHeader = "HTTP/1.0 200 OK\r\nX-Filler: " + QByteArray(400, 'f') + "\r\n\r\nbody";
    const struct {
        const char *name;
        QByteArray response;
    } cases[] = {
        {"header not ending in the first chunk", longHeader},
        {"no Content-Length", "HTTP/1.0 200 OK\r\nServer: x\r\n\r\nbody"},
        {"not 200", header(9, "HTTP/1.0 404 Not Found") + "not found"},
        {"short body", header(100) + "only this"},
        {"long body", header(2) + "more than two"},
        {"closed without answer", ""},
    };
    // The 404 body has exactly the announced 9 bytes, so the status alone fails it. The short body
    // brings 9 bytes instead of 100, the long one 13 instead of 2.
    for (const auto &c : cases) {
        dir.write(QStringLiteral("Versions.txt"), "old");
        failed.clear();
        start();
        if (!c.response.isEmpty())
            tcp.deliver(c.response);
        tcp.hangUp();
        EXPECT_EQ(failed.size(), 1) << c.name;
        EXPECT_EQ(readBytes(target), QByteArray("old")) << c.name;
        EXPECT_FALSE(dl.running()) << c.name;
        EXPECT_FALSE(timer.isActive()) << c.name;
    }
    EXPECT_EQ(completed.size(), 0);
}

TEST_F(HttpDownloadTest, DownloadWithoutProgressBarLeavesTheLabels)
{
    start(false);
    tcp.deliver(header(2048) + QByteArray(2048, 'z'));
    tcp.hangUp();
    EXPECT_FALSE(dl.hasProgressTarget());
    EXPECT_EQ(dl.ProgressInfo.text(), QString());
    EXPECT_EQ(dl.ProgressPercent.text(), QString());

    start(true);
    tcp.deliver(header(4096));
    tcp.deliver(QByteArray(1024, 'z'));
    // 1024 of 4096 bytes are 25 %. Closing sets the value back to 0 but keeps the maximum, which
    // is why 4096 still stands after the 10-byte download below.
    EXPECT_EQ(dl.ProgressInfo.text(), QStringLiteral("1 kb / 4 kb"));
    EXPECT_EQ(dl.ProgressPercent.text(), QStringLiteral("25 %"));
    dl.CloseDownload();
    EXPECT_EQ(dl.progressValue(), 0);

    // A later download without a bar leaves the bar's value alone.
    start(false);
    tcp.deliver(header(10) + QByteArray(10, 'z'));
    EXPECT_EQ(dl.progressValue(), 0);
    EXPECT_EQ(dl.progressMaximum(), 4096);
}

TEST_F(HttpDownloadTest, TimesOutAfter15SecondsWithoutData)
{
    QSignalSpy timedOut(&dl, &HttpDownload::timedOut);
    start(true);
    // Each tick stands for one second. After 14 of them the header resets the count, so 14 more
    // pass without a time-out, 28 in all; the next tick is the 15th since the last data.
    timer.fire(14);
    tcp.deliver(header(4));
    EXPECT_EQ(dl.TimeoutSeconds, 0);
    timer.fire(14);
    EXPECT_EQ(timedOut.size(), 0);
    EXPECT_EQ(dl.FTest.text(), QStringLiteral("14"));
    timer.fire();
    EXPECT_EQ(dl.FTest.text(), QStringLiteral("15"));
    EXPECT_EQ(timedOut.size(), 1);
    EXPECT_FALSE(tcp.open);
    EXPECT_FALSE(timer.isActive());
    EXPECT_EQ(log.text(), QStringLiteral("Zeitüberschreitung beim Warten auf Antwort...\r\n\r\n"
                                         "Automatisches Update abgebrochen!"));
    // No body byte had arrived, and a header alone does not create the target. The time-out is
    // reported by timedOut and by neither of the other two signals.
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_EQ(completed.size() + failed.size(), 0);
}

TEST_F(HttpDownloadTest, CloseDownloadWhenIdleIsHarmless)
{
    dl.CloseDownload();
    dl.CloseDownload();
    EXPECT_FALSE(dl.running());
    EXPECT_EQ(completed.size() + failed.size(), 0);
}
