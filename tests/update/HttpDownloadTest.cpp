/*
 * Plays a server against HttpDownload through a fake connection and a hand-driven ticker, and
 * checks the request sent, the file stored, the progress shown and the signals raised. The
 * functions httpRequest, parseHttpUrl, readHttpHeader and openNewFile are checked by themselves,
 * while the fixture runs whole downloads: start() opens one, tcp.deliver() hands over bytes and
 * raises a data event, and tcp.hangUp() ends the connection from the server's side. Tests with a
 * table reuse one download object for their rows, so the signal spies keep counting unless a row
 * clears them.
 */
#include "update/HttpDownload.h"

#include "TempDir.h"
#include "update/ProgramReplace.h"
#include "platform/doubles/FakeTcpClient.h"
#include "platform/doubles/ManualTicker.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>

using namespace kiva;
using kiva::test::readBytes;

namespace {

// Ends with the blank line, so a body can be appended directly. For a length of 1000 the header is
// 41 bytes: 15 for the status, 18 for the line break and field name, 4 digits and 4 for the
// closing line breaks. Tests that count bytes against the 350-byte header phase depend on this
// size.
QByteArray header(qint64 length, const QByteArray &status = "HTTP/1.0 200 OK")
{
    return status + "\r\nContent-Length: " + QByteArray::number(length) + "\r\n\r\n";
}

// Members are built in the order written: the download needs the connection, ticker and log before
// it, and the spies need the download. Destruction runs the other way round, so the spies go first
// and the download goes while its connection and ticker still exist.
class HttpDownloadTest : public ::testing::Test {
protected:
    test::TempDir dir;
    platform::FakeTcpClient tcp;
    platform::ManualTicker timer;
    // Takes the messages of the download, such as the text of a time-out.
    TextLine log;
    HttpDownload dl{tcp, timer, log};
    QSignalSpy completed{&dl, &HttpDownload::completed};
    // The second argument of this signal is the reason as text, which the tests read as
    // failed[0][1].
    QSignalSpy failed{&dl, &HttpDownload::failed};
    // Lies inside the temporary directory, so listing that directory shows what a failed download
    // has left behind.
    QString target = dir.file(QStringLiteral("Versions.txt"));
    // Largest body in bytes that the downloads here may have: 4096 announced bytes are taken, 4097
    // are refused.
    static constexpr qint64 kLimit = 4096;

    // Closes what an earlier row may have left running, then asks for the download and lets the
    // connection succeed. accept() has to come last because it answers the connection that
    // DownloadFile opens; after it the server's bytes can be delivered.
    void start(bool progress = false, const QString &url = QStringLiteral("http://update.example/KivaMP3/Downloads/Versions.txt"))
    {
        dl.CloseDownload();
        dl.DownloadFile(url, target, progress, kLimit);
        tcp.accept();
    }
};

} // namespace

TEST(HttpRequest, FixedTemplateWithPathAndHost)
{
    // The text is compared as a whole, so the field order, the blank before the comma in the
    // encodings and the closing empty line count too. Offering gzip does not mean that a packed
    // body is unpacked; BodyIsStoredAsReceived holds the download to storing it untouched.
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
        // An invalid URL yields no value to read, and the remaining columns of its row are
        // fillers.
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
    // The request is there as soon as the connection is accepted, before the server has delivered
    // anything.
    EXPECT_TRUE(tcp.sent.startsWith("GET /KivaMP3/Downloads/Versions.txt HTTP/1.0\r\n"));
    EXPECT_TRUE(tcp.sent.contains("\r\nHost: 127.0.0.1:8080\r\n\r\n"));
    // The ticker already runs while no byte has come, so a server that accepts and then stays
    // silent is covered by the time-out as well. At 1000 ms a tick, the ticks count seconds.
    EXPECT_TRUE(timer.isActive());
    EXPECT_EQ(timer.interval, 1000);
}

// Moves the border between header and body across the data events. The first event handles at most
// 350 bytes, which gives the body count of each row: behind the 350-byte header nothing of the
// 40-byte body fits, while the short header of 39 bytes and the body, 79 bytes together, fit at
// once.
TEST_F(HttpDownloadTest, HeaderChunkSplits)
{
    const QByteArray body = "KivaMP3Player: 0.153\r\nKivaMP3Update: 2\r\n";
    const QByteArray head = header(body.size());
    // A header of exactly 350 bytes.
    QByteArray head350 = "HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nX-Pad: ";
    // The header's beginning is 44 bytes long here, so 302 padding bytes and the 4 closing ones
    // make 350.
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
    for (const auto &c : cases) {
        // The progress target is needed because progressValue() shows how many body bytes were
        // taken; without a target the value would not move.
        start(true);
        tcp.deliver(c.pieces[0]);
        EXPECT_FALSE(dl.HeaderPending) << c.name;
        EXPECT_EQ(dl.progressValue(), c.firstBodyBytes) << c.name;
        // In the second row the next piece is empty: it brings no bytes but raises another data
        // event, which picks up the 40 body bytes still waiting.
        for (qsizetype i = 1; i < c.pieces.size(); ++i)
            tcp.deliver(c.pieces[i]);
        tcp.hangUp();
        EXPECT_EQ(readBytes(target), body) << c.name;
    }
    // The spies are not cleared between rows, so four rows add up to four completions.
    EXPECT_EQ(completed.size(), 4);
    EXPECT_EQ(failed.size(), 0);
}

TEST_F(HttpDownloadTest, OnlyTheFirst350BytesGoThroughTheHeaderPhase)
{
    const QByteArray body(1000, 'x');
    const QByteArray response = header(body.size()) + body;
    start(true);
    tcp.deliver(response);
    // The response has 41 + 1000 = 1041 bytes. The first event takes 350 and leaves 691 waiting;
    // of those taken, 350 - 41 = 309 belong to the body.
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
    // With its 40 header bytes the response has 640 bytes. The one data event takes 350 of them,
    // so 290 are still unread when the server closes. They must be fetched before the length is
    // judged, or a complete body would count as short.
    const QByteArray body(600, 'y');
    start();
    tcp.deliver(header(body.size()) + body);
    tcp.hangUp();
    EXPECT_EQ(readBytes(target), body);
    EXPECT_EQ(completed.size(), 1);
}

TEST_F(HttpDownloadTest, BodyIsStoredAsReceived)
{
    // The zero bytes would cut the body short if it went through text handling that stops at a
    // zero. Content-Length counts the 13 bytes as sent, not an unpacked size.
    const QByteArray body = QByteArray::fromHex("1f8b0800000000000003") + QByteArray(3, '\0');
    start();
    tcp.deliver("HTTP/1.0 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: "
                + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    tcp.hangUp();
    EXPECT_EQ(readBytes(target), body);
}

TEST_F(HttpDownloadTest, FailedResponsesLeaveNoFile)
{
    // The filler puts the end of the blank line at byte 431, beyond the 350. Cut at 200, neither
    // piece reaches 350 by itself, so that row shows that the limit counts the pieces together.
    const QByteArray longHeader = "HTTP/1.0 200 OK\r\nX-Filler: " + QByteArray(400, 'f') + "\r\n\r\nbody";
    // In the 404 row the 9 announced bytes do arrive, so the status line alone causes the failure.
    // In the short row 9 of 100 bytes arrive, and the reason names both numbers.
    const struct {
        const char *name;
        QList<QByteArray> pieces;
        QString reason;
    } cases[] = {
        {"header not ending in the first 350 bytes", {longHeader},
         QStringLiteral("Antwortkopf endet nicht in den ersten 350 Bytes")},
        {"header not ending in 350 bytes of pieces", {longHeader.left(200), longHeader.mid(200)},
         QStringLiteral("Antwortkopf endet nicht in den ersten 350 Bytes")},
        {"closed inside the header", {"HTTP/1.0 200 OK\r\nContent-Le"},
         QStringLiteral("Server hat vor dem Ende des Antwortkopfs beendet")},
        {"no Content-Length", {"HTTP/1.0 200 OK\r\nServer: x\r\n\r\nbody"},
         QStringLiteral("Antwort ohne gültige Längenangabe")},
        {"two different Content-Lengths", {"HTTP/1.0 200 OK\r\nContent-Length: 4\r\ncontent-length: 9\r\n\r\nbody"},
         QStringLiteral("Antwort ohne gültige Längenangabe")},
        {"not 200", {header(9, "HTTP/1.0 404 Not Found") + "not found"},
         QStringLiteral("Server antwortet \"HTTP/1.0 404 Not Found\"")},
        {"short body", {header(100) + "only this"}, QStringLiteral("9 von 100 Bytes erhalten")},
        {"long body", {header(2) + "more than two"},
         QStringLiteral("Server sendet mehr als die angekündigten 2 Bytes")},
        {"closed without answer", {}, QStringLiteral("Server hat ohne Antwort beendet")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // An old file stands at the target, so the check below also shows that its content does
        // not survive a failed download and pass for a new one.
        dir.write(QStringLiteral("Versions.txt"), "old");
        failed.clear();
        start();
        for (const QByteArray &piece : c.pieces)
            tcp.deliver(piece);
        // A row may already have failed on its bytes; the hang-up must not add a second report,
        // hence exactly one entry below.
        tcp.hangUp();
        ASSERT_EQ(failed.size(), 1);
        EXPECT_EQ(failed[0][1].toString(), c.reason);
        EXPECT_FALSE(QFile::exists(target));
        EXPECT_FALSE(dl.running());
        EXPECT_FALSE(timer.isActive());
    }
    EXPECT_EQ(completed.size(), 0);
    // Hidden entries are listed too, so a temporary file under another name would be noticed as
    // well.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

TEST_F(HttpDownloadTest, HeaderMayComeInPiecesAndInAnyCase)
{
    const QByteArray body = "KivaMP3Player: 0.153\r\n";
    const QByteArray length = QByteArray::number(body.size());
    const QByteArray plain = header(body.size());
    // Field names count in either case, blanks around the value are dropped, and a repeated length
    // is accepted when both agree. The second row cuts the closing line breaks in half, so their
    // end must be found across two pieces.
    const struct {
        const char *name;
        QList<QByteArray> pieces;
    } cases[] = {
        {"split in the status line", {plain.left(5), plain.mid(5) + body}},
        {"split inside the blank line", {plain.left(plain.size() - 2), plain.right(2) + body}},
        {"split after every byte", [&] {
             // One piece per byte makes 39 + 22 = 61 data events, and the header is complete with
             // the 39th.
             QList<QByteArray> bytes;
             for (const char c : plain + body)
                 bytes << QByteArray(1, c);
             return bytes;
         }()},
        {"lower-case names", {"HTTP/1.0 200 OK\r\ncontent-type: text/plain\r\ncontent-length: " + length + "\r\n\r\n" + body}},
        {"upper case, no blank after the colon", {"HTTP/1.1 200 OK\r\nCONTENT-LENGTH:" + length + "\r\n\r\n" + body}},
        {"blanks around the value, twice the same",
         {"HTTP/1.0 200 OK\r\nContent-Length:   " + length + "  \r\nContent-length: " + length + "\r\n\r\n" + body}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        start(true);
        for (const QByteArray &piece : c.pieces)
            tcp.deliver(piece);
        EXPECT_FALSE(dl.HeaderPending);
        // The maximum comes from Content-Length, so this shows that the field itself was
        // understood.
        EXPECT_EQ(dl.progressMaximum(), body.size());
        tcp.hangUp();
        EXPECT_EQ(readBytes(target), body);
    }
    EXPECT_EQ(completed.size(), std::size(cases));
    EXPECT_EQ(failed.size(), 0);
}

TEST_F(HttpDownloadTest, HeaderInTwoPiecesWaitsForTheSecond)
{
    start(true);
    tcp.deliver("HTTP/1.0 200 OK\r\nContent-Len");
    // An unfinished header is no error while the connection is open and the 350 bytes are not used
    // up: the text so far stays in HeaderText and the next event continues it.
    EXPECT_TRUE(dl.HeaderPending);
    EXPECT_TRUE(dl.running());
    EXPECT_EQ(dl.HeaderText, QStringLiteral("HTTP/1.0 200 OK\r\nContent-Len"));
    tcp.deliver("gth: 3\r\n\r\nabc");
    EXPECT_FALSE(dl.HeaderPending);
    // The second piece both ends the header and brings the body; the 3 bytes behind the blank line
    // must not be lost with the header.
    EXPECT_EQ(dl.progressValue(), 3);
    tcp.hangUp();
    EXPECT_EQ(readBytes(target), QByteArray("abc"));
}

TEST_F(HttpDownloadTest, BodyLongerThanTheLimitIsRefused)
{
    const struct {
        const char *name;
        QByteArray first;
        QString reason;
        // Tells whether the download still runs after the first bytes, not whether it finishes:
        // the row at the limit has received 100 of its 4096 bytes and is left open.
        bool ok;
    } cases[] = {
        {"announced at the limit", header(kLimit) + QByteArray(100, 'a'), {}, true},
        {"announced one byte above", header(kLimit + 1) + QByteArray(100, 'a'),
         QStringLiteral("Server kündigt 4097 Bytes an, erlaubt sind höchstens 4096"), false},
        {"announced endless", header(1000000000000) + QByteArray(100, 'a'),
         QStringLiteral("Server kündigt 1000000000000 Bytes an, erlaubt sind höchstens 4096"), false},
        {"announced small, sent more", header(10) + QByteArray(100, 'a'),
         QStringLiteral("Server sendet mehr als die angekündigten 10 Bytes"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        failed.clear();
        // This also closes the download that the first row left running. The list of failures was
        // cleared before, so the single entry expected in the next row shows that such a close
        // reports none.
        start();
        tcp.deliver(c.first);
        // Refused while the connection is still open, before any more comes.
        EXPECT_EQ(dl.running(), c.ok);
        EXPECT_EQ(tcp.open, c.ok);
        EXPECT_EQ(QFile::exists(target), c.ok);
        if (!c.ok) {
            ASSERT_EQ(failed.size(), 1);
            EXPECT_EQ(failed[0][1].toString(), c.reason);
        }
    }
    // Bytes beyond the announced length are refused as they come.
    start();
    tcp.deliver(header(300));
    // 200 of the announced 300 bytes are in order; another 101 make 301, one too many, although
    // neither piece is longer than 300 by itself.
    tcp.deliver(QByteArray(200, 'b'));
    EXPECT_TRUE(dl.running());
    tcp.deliver(QByteArray(101, 'b'));
    EXPECT_FALSE(dl.running());
    EXPECT_FALSE(QFile::exists(target));
}

TEST_F(HttpDownloadTest, LocalFileIsAlwaysMadeNew)
{
    // The links lead into this second directory, where writing through them would show: the victim
    // would lose its content, or the file "new" would appear.
    test::TempDir elsewhere;
    const QString victim = elsewhere.write(QStringLiteral("victim"), "precious");
    const struct {
        const char *name;
        std::function<void()> plant;
        // A leftover file is replaced and the download goes on; a link is removed and the download
        // is refused.
        bool refused;
    } cases[] = {
        {"leftover file", [&] { dir.write(QStringLiteral("Versions.txt"), "left over"); }, false},
        {"read-only leftover", [&] {
             // An ordinary user cannot open this file for writing, so success here means that it
             // was taken away and a new one made.
             dir.write(QStringLiteral("Versions.txt"), "left over");
             QFile::setPermissions(target, QFile::ReadOwner);
         }, false},
        {"link to a file", [&] { QFile::link(victim, target); }, true},
        {"link to nowhere", [&] { QFile::link(elsewhere.file(QStringLiteral("new")), target); }, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        failed.clear();
        completed.clear();
        c.plant();
        // start() does not fit here: a refused download fails inside DownloadFile, so there is no
        // connection to accept.
        dl.CloseDownload();
        dl.DownloadFile(QStringLiteral("http://update.example/KivaMP3/Downloads/Versions.txt"), target, false, kLimit);
        if (!c.refused) {
            tcp.accept();
            tcp.deliver(header(3) + "new");
            tcp.hangUp();
        }
        EXPECT_EQ(completed.size(), c.refused ? 0 : 1);
        ASSERT_EQ(failed.size(), c.refused ? 1 : 0);
        EXPECT_FALSE(tcp.open);
        // QFile::exists() follows links and is false for one that leads nowhere, so the link has
        // to be asked for separately.
        EXPECT_FALSE(QFileInfo(target).isSymLink());
        EXPECT_EQ(QFile::exists(target), !c.refused);
        if (!c.refused) {
            EXPECT_EQ(readBytes(target), QByteArray("new"));
        } else {
            EXPECT_TRUE(failed[0][1].toString().endsWith(QStringLiteral("war eine symbolische Verknüpfung; sie wurde entfernt")));
        }
        EXPECT_EQ(readBytes(victim), QByteArray("precious"));
        EXPECT_FALSE(QFile::exists(elsewhere.file(QStringLiteral("new"))));
        // Frees the name for the next row, because QFile::link() does not replace an existing
        // entry.
        QFile::remove(target);
    }
}

// The download's file is made by the open itself, so a name taken between
// clearing it and opening it is refused instead of written through.
TEST(OpenNewFile, OpensOnlyANameThatIsFree)
{
    test::TempDir dir;
    test::TempDir elsewhere;
    const QString name = dir.file(QStringLiteral("KivaMP3Player.tmp"));
    const QString victim = elsewhere.file(QStringLiteral("victim"));
    const QString nowhere = elsewhere.file(QStringLiteral("nowhere"));
    const struct {
        const char *name;
        std::function<void()> take;
        bool opens;
    } cases[] = {
        {"free name", [] {}, true},
        {"a file there", [&] { dir.write(QStringLiteral("KivaMP3Player.tmp"), "left over"); }, false},
        {"a link to a file", [&] { QFile::link(victim, name); }, false},
        {"a link that leads nowhere", [&] { QFile::link(nowhere, name); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Removes a link itself and not the file it leads to.
        QFile::remove(name);
        elsewhere.write(QStringLiteral("victim"), "precious");
        c.take();
        // Reading a link would give the content of the file it leads to. For links the checks on
        // victim and nowhere take the place of this comparison.
        const QByteArray before = QFileInfo(name).isSymLink() ? QByteArray() : readBytes(name);
        {
            // The inner block ends the life of the file object, which flushes and closes it before
            // the content is read back.
            QFile file(name);
            EXPECT_EQ(openNewFile(file), c.opens);
            if (file.isOpen())
                file.write("new");
        }
        if (c.opens) {
            EXPECT_EQ(readBytes(name), QByteArray("new"));
            // Qt reports the rights of the current user in addition to those of the owner. With
            // these masked out, exactly read and write for the owner must remain, and so nothing
            // for the group or others.
            EXPECT_EQ(QFile::permissions(name) & ~(QFile::ReadUser | QFile::WriteUser),
                      QFile::ReadOwner | QFile::WriteOwner);
        } else if (!QFileInfo(name).isSymLink()) {
            EXPECT_EQ(readBytes(name), before);
        }
        EXPECT_EQ(readBytes(victim), QByteArray("precious"));
        EXPECT_FALSE(QFile::exists(nowhere));
    }
}

TEST(HttpHeader, StatusAndLength)
{
    // Status and length are judged apart: a 302 still yields its length of 5. A length of -1
    // stands for none usable and differs from a valid 0. The value must be digits alone, fit into
    // qint64, which twenty nines do not, and agree with a repeated field. Names and status count
    // as a whole, so neither X-Content-Length nor 2000 is accepted.
    const struct {
        const char *header;
        bool ok;
        qint64 length;
    } cases[] = {
        {"HTTP/1.0 200 OK\r\nContent-Length: 12", true, 12},
        {"HTTP/1.1 200 OK\r\ncontent-length:0", true, 0},
        {"HTTP/1.0 200 OK\r\nX-Content-Length: 12", true, -1},
        {"HTTP/1.0 200 OK\r\nContent-Length: +12", true, -1},
        {"HTTP/1.0 200 OK\r\nContent-Length: -1", true, -1},
        {"HTTP/1.0 200 OK\r\nContent-Length: 12abc", true, -1},
        {"HTTP/1.0 200 OK\r\nContent-Length: 1 2", true, -1},
        {"HTTP/1.0 200 OK\r\nContent-Length: 99999999999999999999", true, -1},
        {"HTTP/1.0 200 OK\r\nContent-Length: 5\r\nContent-Length: 5", true, 5},
        {"HTTP/1.0 200 OK\r\nContent-Length: 5\r\nContent-Length: 6", true, -1},
        {"HTTP/1.0 302 Found\r\nContent-Length: 5", false, 5},
        {"HTTP/1.0 2000 OK\r\nContent-Length: 5", false, 5},
        {"<html>200</html>", false, -1},
    };
    for (const auto &c : cases) {
        const HttpAnswer a = readHttpHeader(c.header);
        EXPECT_EQ(a.ok, c.ok) << c.header;
        EXPECT_EQ(a.contentLength, c.length) << c.header;
    }
}

TEST_F(HttpDownloadTest, DownloadWithoutProgressBarLeavesTheLabels)
{
    start(false);
    tcp.deliver(header(2048) + QByteArray(2048, 'z'));
    tcp.hangUp();
    EXPECT_FALSE(dl.hasProgressTarget());
    // The labels stay empty although 2048 bytes have passed through.
    EXPECT_EQ(dl.ProgressInfo.text(), QString());
    EXPECT_EQ(dl.ProgressPercent.text(), QString());

    start(true);
    tcp.deliver(header(4096));
    tcp.deliver(QByteArray(1024, 'z'));
    // 1024 of 4096 bytes are 1 kb of 4 kb, or 25 percent.
    EXPECT_EQ(dl.ProgressInfo.text(), QStringLiteral("1 kb / 4 kb"));
    EXPECT_EQ(dl.ProgressPercent.text(), QStringLiteral("25 %"));
    dl.CloseDownload();
    // Closing sets the value back but keeps the maximum, which is why 4096 is still expected at
    // the end, after a download of 10 bytes.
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
    // Stops one tick short of the limit. The header then sets the count back to 0, so another 14
    // ticks do not time out either; the 15th tick after the last data does, the 29th in all.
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
    EXPECT_FALSE(QFile::exists(target));
    // A time-out has its own signal and must not be reported as a failure too.
    EXPECT_EQ(completed.size() + failed.size(), 0);
}

// Nothing runs: before the first download, after one that completed, after
// one that timed out. Closing then touches neither the finished file nor the
// log, reports nothing, only sets the progress back; and the next download
// runs as if nothing had happened.
TEST_F(HttpDownloadTest, CloseDownloadWhenIdleIsHarmless)
{
    const QByteArray body = "KivaMP3Player: 0.153\r\n";
    const struct {
        const char *name;
        std::function<void()> before;
        QByteArray fileAfter; // empty: no file
    } cases[] = {
        {"never started", [] {}, {}},
        {"after a completed download",
         [&] {
             start(true);
             tcp.deliver(header(body.size()) + body);
             tcp.hangUp();
         },
         body},
        {"after a time-out",
         [&] {
             start(true);
             // 15 ticks without an answer reach the time-out, which also removes the unfinished
             // file.
             timer.fire(15);
         },
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        completed.clear();
        failed.clear();
        // A known text, so that a line added by closing would show. It is read again after
        // before(), because the time-out writes its own message.
        log.setText(QStringLiteral("Protokoll bis hier"));
        QFile::remove(target);
        c.before();
        ASSERT_FALSE(dl.running());
        const QString logBefore = log.text();
        // Counted after before(), since the second row already brings one completion of its own.
        const qsizetype completedBefore = completed.size();
        const qsizetype reports = completed.size() + failed.size();

        dl.CloseDownload();
        // The second call meets the state that the first one left.
        dl.CloseDownload();
        EXPECT_FALSE(dl.running());
        EXPECT_EQ(completed.size() + failed.size(), reports);
        EXPECT_EQ(log.text(), logBefore);
        EXPECT_FALSE(timer.isActive());
        EXPECT_EQ(dl.progressValue(), 0);
        EXPECT_EQ(QFile::exists(target), !c.fileAfter.isEmpty());
        if (!c.fileAfter.isEmpty()) {
            EXPECT_EQ(readBytes(target), c.fileAfter);
        }

        // The next download is not disturbed by what the closes did.
        start(true);
        tcp.deliver(header(4) + "neu!");
        tcp.hangUp();
        EXPECT_EQ(readBytes(target), QByteArray("neu!"));
        EXPECT_EQ(completed.size(), completedBefore + 1);
    }
}
