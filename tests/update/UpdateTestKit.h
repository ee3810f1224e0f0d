#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>

namespace kiva::test {

// A throwaway minisign key pair made for the test run, and signatures made
// with it through the project's signing script.
class Signer {
public:
    Signer();
    QString publicKey() const { return publicKey_; }
    // The .minisig text of `content`.
    QByteArray sign(const QByteArray &content) const;

private:
    QTemporaryDir dir_;
    QString publicKey_;
};

// The one key of a test binary.
const Signer &testSigner();

// A web server on 127.0.0.1 that answers each path with prepared bytes and
// then closes the connection, as an HTTP/1.0 server does.
class TestHttpServer : public QTcpServer {
public:
    TestHttpServer();

    // "127.0.0.1:port", as the setting holds it.
    QString hostSetting() const;

    static QByteArray ok(const QByteArray &body);
    static QByteArray notFound();
    // A response whose header promises more body than it sends.
    static QByteArray truncated(const QByteArray &body, int missing);

    void serve(const QString &path, const QByteArray &response) { routes_[path] = response; }
    // Serves `content` and its signature made by the test key.
    void serveSigned(const QString &path, const QByteArray &content);
    // Paths whose requests are taken but never answered.
    void hang(const QString &path) { hanging_ << path; }
    void stopHanging() { hanging_.clear(); }
    void clearRoutes()
    {
        routes_.clear();
        hanging_.clear();
        requestedPaths.clear();
        requests.clear();
    }

    QStringList requestedPaths;
    QStringList requests;
    int openConnections() const;

private:
    void onConnection();

    QMap<QString, QByteArray> routes_;
    QStringList hanging_;
};

} // namespace kiva::test
