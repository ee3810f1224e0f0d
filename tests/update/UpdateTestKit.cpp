/*
 * Produces signed release files and serves them from a loopback HTTP server. Signer gets keys,
 * signatures and releases by running minisign or the signing script on temporary files and reading
 * the results back into memory; if a run fails it ends the test binary through qFatal, so its
 * callers need no error check. The server depends on a running event loop: onConnection collects a
 * request, records it and looks up the route for its path, then answer writes the prepared bytes.
 */
#include "UpdateTestKit.h"

#include "TempDir.h"

#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>

namespace kiva::test {

namespace {

// Returns an empty string on success. errorString() is appended so that a program that fails
// without writing to stderr still gives a non-empty result.
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    // A program that asks for a password reads end of file here and does not sit waiting until the
    // 30 seconds are over.
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString::fromLocal8Bit(p.readAllStandardError()) + p.errorString();
    return {};
}

void writeFile(const QString &file, const QByteArray &content)
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(file));
}

} // namespace

QString runSignRelease(const QStringList &args)
{
    return run(QStringLiteral(KIVA_SOURCE_DIR "/tools/sign-release"), args);
}

Signer::Signer()
{
    // -W leaves the secret key without a password, so sign() and release() can use it with no
    // prompt.
    const QString error = run(QStringLiteral("minisign"),
                              {QStringLiteral("-G"), QStringLiteral("-W"), QStringLiteral("-p"),
                               dir_.filePath(QStringLiteral("test.pub")), QStringLiteral("-s"),
                               secretKeyFile()});
    if (!error.isEmpty())
        qFatal("minisign -G failed: %s", qPrintable(error));
    // The public key file has a comment line first and the key on the second, hence index 1;
    // value() gives an empty key if that line is absent.
    const QList<QByteArray> lines = readBytes(dir_.filePath(QStringLiteral("test.pub"))).split('\n');
    publicKey_ = QString::fromLatin1(lines.value(1).trimmed());
}

QByteArray Signer::sign(const QByteArray &content, const QByteArray &trustedComment) const
{
    // Each call reuses this name and overwrites the last content and signature, which is why the
    // signature is returned as bytes and not as a path.
    const QString file = dir_.filePath(QStringLiteral("signed"));
    writeFile(file, content);
    const QString error = run(QStringLiteral("minisign"),
                              {QStringLiteral("-S"), QStringLiteral("-s"), secretKeyFile(),
                               QStringLiteral("-m"), file, QStringLiteral("-t"),
                               QString::fromUtf8(trustedComment)});
    if (!error.isEmpty())
        qFatal("minisign -S failed: %s", qPrintable(error));
    return readBytes(file + QStringLiteral(".minisig"));
}

Release Signer::release(const QString &playerVersion, const QString &updaterVersion,
                        const QByteArray &player, const QByteArray &updater) const
{
    // Deleted on return, so all six files must be in memory by then. The list below has to follow
    // the field order of Release.
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("KivaMP3Player")), player);
    writeFile(dir.filePath(QStringLiteral("KivaMP3Update")), updater);
    const QString error = runSignRelease({secretKeyFile(), dir.path(), playerVersion, updaterVersion});
    if (!error.isEmpty())
        qFatal("sign-release failed: %s", qPrintable(error));
    const auto read = [&dir](const char *name) { return readBytes(dir.filePath(QString::fromLatin1(name))); };
    return {read("Versions.txt"), read("Versions.txt.minisig"), read("KivaMP3Player"),
            read("KivaMP3Player.minisig"), read("KivaMP3Update"), read("KivaMP3Update.minisig")};
}

const Signer &testSigner()
{
    static const Signer signer;
    return signer;
}

TestHttpServer::TestHttpServer()
{
    // Port 0 lets the system pick a free port, so test binaries can run side by side;
    // hostSetting() tells which one it became.
    if (!listen(QHostAddress::LocalHost, 0))
        qFatal("cannot listen on 127.0.0.1");
    connect(this, &QTcpServer::newConnection, this, &TestHttpServer::onConnection);
}

QString TestHttpServer::hostSetting() const
{
    return QStringLiteral("127.0.0.1:") + QString::number(serverPort());
}

QByteArray TestHttpServer::ok(const QByteArray &body)
{
    return "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
           + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

QByteArray TestHttpServer::notFound()
{
    const QByteArray page = "<html><body><h1>404 Not Found</h1></body></html>\n";
    return "HTTP/1.0 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: "
           + QByteArray::number(page.size()) + "\r\n\r\n" + page;
}

QByteArray TestHttpServer::truncated(const QByteArray &body, int missing)
{
    // With a body of 5 bytes and missing = 3 the header promises 8, and the connection closes
    // after 5.
    return "HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(body.size() + missing)
           + "\r\n\r\n" + body;
}

void TestHttpServer::serveRelease(const Release &r)
{
    serve(kVersionsPath, ok(r.versions));
    serve(kVersionsPath + kSig, ok(r.versionsSig));
    serve(kPlayerPath, ok(r.player));
    serve(kPlayerPath + kSig, ok(r.playerSig));
    serve(kUpdaterPath, ok(r.updater));
    serve(kUpdaterPath + kSig, ok(r.updaterSig));
}

int TestHttpServer::openConnections() const
{
    int n = 0;
    // Finds the sockets because onConnection makes them children of the server. The state check
    // leaves out those already disconnected but not yet deleted.
    for (const QTcpSocket *s : findChildren<QTcpSocket *>())
        n += s->state() == QAbstractSocket::ConnectedState ? 1 : 0;
    return n;
}

void TestHttpServer::onConnection()
{
    while (QTcpSocket *s = nextPendingConnection()) {
        s->setParent(this);
        // One buffer per connection, kept alive by the lambda: a request may arrive in several
        // reads and counts only once its blank line is there.
        auto request = std::make_shared<QByteArray>();
        connect(s, &QTcpSocket::readyRead, s, [this, s, request] {
            *request += s->readAll();
            if (!request->contains("\r\n\r\n"))
                return;
            const QString text = QString::fromLatin1(*request);
            const QString path = text.section(QLatin1Char(' '), 1, 1);
            request->clear();
            requests << text;
            requestedPaths << path;
            // Checked after the request is recorded, so a test can see that a hanging path was
            // asked for. stopHanging() does not answer such a request later.
            if (hanging_.contains(path))
                return;
            answer(s, routes_.value(path, Route{{notFound()}, {}, false}));
        });
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    }
}

void TestHttpServer::answer(QTcpSocket *s, const Route &route)
{
    s->write(route.pieces.value(0));
    if (route.endless) {
        // Keeps a quarter megabyte on its way until the client hangs up.
        const QByteArray filler(64 * 1024, 'x');
        const auto refill = [s, filler] {
            // After a 50-byte header this writes four blocks, 262194 bytes in all, and stops; each
            // bytesWritten then tops it up again.
            while (s->state() == QAbstractSocket::ConnectedState && s->bytesToWrite() < 256 * 1024)
                s->write(filler);
        };
        connect(s, &QTcpSocket::bytesWritten, s, refill);
        refill();
        return;
    }
    if (route.pieces.size() <= 1) {
        s->disconnectFromHost();
        return;
    }
    // The next piece once the client has taken the one before.
    auto *timer = new QTimer(s);
    // Index of the next piece, starting at 1 because piece 0 is already written. With three pieces
    // it goes to 2, then 3, and the close follows the third.
    auto sent = std::make_shared<qsizetype>(1);
    const QList<QByteArray> pieces = route.pieces;
    const std::function<bool()> next = route.next;
    // Asks every 5 ms and sends at most one piece per tick. A route with two or more pieces needs
    // a callable `next`, as calling an empty std::function throws.
    connect(timer, &QTimer::timeout, s, [s, timer, sent, pieces, next] {
        if (!next())
            return;
        s->write(pieces[*sent]);
        if (++*sent == pieces.size()) {
            timer->stop();
            s->disconnectFromHost();
        }
    });
    timer->start(5);
}

} // namespace kiva::test
