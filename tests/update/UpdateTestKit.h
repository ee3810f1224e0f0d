#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>
#include <functional>

class QTcpSocket;

namespace kiva::test {

// Where the update server keeps a release's files.
inline const QString kVersionsPath = QStringLiteral("/KivaMP3/Downloads/Versions.txt");
inline const QString kPlayerPath = QStringLiteral("/KivaMP3/Downloads/KivaMP3Player");
inline const QString kUpdaterPath = QStringLiteral("/KivaMP3/Downloads/KivaMP3Update");
inline const QString kSig = QStringLiteral(".minisig");

// The six files of a release as tools/sign-release leaves them.
struct Release {
    QByteArray versions, versionsSig;
    QByteArray player, playerSig;
    QByteArray updater, updaterSig;
};

// A throwaway minisign key pair made for the test run.
class Signer {
public:
    Signer();
    QString publicKey() const { return publicKey_; }
    // The .minisig text of `content` with this trusted comment.
    QByteArray sign(const QByteArray &content, const QByteArray &trustedComment) const;
    // A release made by the project's signing script from the two program
    // files and their versions.
    Release release(const QString &playerVersion, const QString &updaterVersion,
                    const QByteArray &player, const QByteArray &updater) const;
    QString secretKeyFile() const { return dir_.filePath(QStringLiteral("test.key")); }

private:
    QTemporaryDir dir_;
    QString publicKey_;
};

// The one key of a test binary.
const Signer &testSigner();

// Runs tools/sign-release; empty when it succeeded, otherwise its error
// output.
QString runSignRelease(const QStringList &args);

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

    void serve(const QString &path, const QByteArray &response) { routes_[path] = {{response}, {}, false}; }
    // The response in pieces: each next piece goes out once `next` holds
    // (the client has taken the one before), the last one with the close.
    void serveInPieces(const QString &path, const QList<QByteArray> &pieces,
                       std::function<bool()> next)
    {
        routes_[path] = {pieces, std::move(next), false};
    }
    // `header`, then body bytes for as long as the client stays connected.
    void serveEndless(const QString &path, const QByteArray &header)
    {
        routes_[path] = {{header}, {}, true};
    }
    // All six files of a release at their paths.
    void serveRelease(const Release &r);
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
    struct Route {
        QList<QByteArray> pieces;
        std::function<bool()> next;
        bool endless = false;
    };
    void onConnection();
    void answer(QTcpSocket *s, const Route &route);

    QMap<QString, Route> routes_;
    QStringList hanging_;
};

} // namespace kiva::test
