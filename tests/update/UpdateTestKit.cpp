/*
 * Gives the update tests real minisign signatures and a scripted web server on 127.0.0.1. Signing
 * runs external programs, and a failed helper ends the whole test binary through qFatal.
 * serveSigned joins the two parts: it stores content and its signature as finished responses,
 * which onConnection later sends by request path. The server works through Qt signals, so requests
 * are answered while the event loop of its thread runs.
 */
#include "UpdateTestKit.h"

#include "TempDir.h"

#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace kiva::test {

namespace {

// Returns an empty string on success. errorString adds text even when the program printed nothing,
// so a failure is never mistaken for success.
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    // A tool that asks for input meets end of file at once instead of blocking until the 30
    // seconds run out.
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString::fromLocal8Bit(p.readAllStandardError()) + p.errorString();
    return {};
}

} // namespace

Signer::Signer()
{
    const QString error = run(QStringLiteral("minisign"),
                              {QStringLiteral("-G"), QStringLiteral("-W"), QStringLiteral("-p"),
                               dir_.filePath(QStringLiteral("test.pub")), QStringLiteral("-s"),
                               dir_.filePath(QStringLiteral("test.key"))});
    if (!error.isEmpty())
        qFatal("minisign -G failed: %s", qPrintable(error));
    // The first line of a minisign public key file is a comment; the key is the second, index 1.
    const QList<QByteArray> lines = readBytes(dir_.filePath(QStringLiteral("test.pub"))).split('\n');
    publicKey_ = QString::fromLatin1(lines.value(1).trimmed());
}

QByteArray Signer::sign(const QByteArray &content) const
{
    const QString file = dir_.filePath(QStringLiteral("release"));
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(file));
    f.write(content);
    f.close();
    const QString error = run(QStringLiteral(KIVA_SOURCE_DIR "/tools/sign-release"),
                              {dir_.filePath(QStringLiteral("test.key")), file});
    if (!error.isEmpty())
        qFatal("sign-release failed: %s", qPrintable(error));
    return readBytes(file + QStringLiteral(".minisig"));
}

const Signer &testSigner()
{
    static const Signer signer;
    return signer;
}

TestHttpServer::TestHttpServer()
{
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
    // With a body of 10 bytes and 5 missing the header says 15, so the client sees the connection
    // close 5 bytes early.
    return "HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(body.size() + missing)
           + "\r\n\r\n" + body;
}

void TestHttpServer::serveSigned(const QString &path, const QByteArray &content)
{
    serve(path, ok(content));
    serve(path + QStringLiteral(".minisig"), ok(testSigner().sign(content)));
}

int TestHttpServer::openConnections() const
{
    int n = 0;
    for (const QTcpSocket *s : findChildren<QTcpSocket *>())
        n += s->state() == QAbstractSocket::ConnectedState ? 1 : 0;
    return n;
}

void TestHttpServer::onConnection()
{
    while (QTcpSocket *s = nextPendingConnection()) {
        s->setParent(this);
        auto request = std::make_shared<QByteArray>();
        // readyRead can come several times for one request, so the bytes collect in this
        // connection's own buffer until the blank line ends the header.
        connect(s, &QTcpSocket::readyRead, s, [this, s, request] {
            *request += s->readAll();
            if (!request->contains("\r\n\r\n"))
                return;
            const QString text = QString::fromLatin1(*request);
            const QString path = text.section(QLatin1Char(' '), 1, 1);
            requests << text;
            requestedPaths << path;
            // The request is already recorded and the socket stays open. Clearing hanging_ later
            // sends nothing to a client that is already waiting.
            if (hanging_.contains(path))
                return;
            s->write(routes_.value(path, notFound()));
            // The socket closes after its pending bytes are written, so the response is not cut
            // short.
            s->disconnectFromHost();
        });
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    }
}

} // namespace kiva::test
