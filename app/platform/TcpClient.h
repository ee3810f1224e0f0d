#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QTcpSocket;

namespace kiva::platform {

// One outgoing TCP connection at a time: connect, send, take what arrived,
// close. Received bytes wait in the client until taken, so a reader may take
// part of them now and the rest later.
class TcpClient : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~TcpClient() override = default;

    // Ends any earlier connection first; connecting goes on in the background.
    virtual void connectToHost(const QString &host, quint16 port) = 0;
    virtual void send(const QByteArray &bytes) = 0;
    // Up to maxBytes of the received bytes, or all of them when maxBytes < 0.
    virtual QByteArray take(qint64 maxBytes = -1) = 0;
    virtual qint64 bytesWaiting() const = 0;
    // Drops the connection and every byte not yet taken; emits nothing.
    virtual void close() = 0;

signals:
    void connected();
    // New bytes arrived; bytes left over from an earlier take do not count.
    void dataArrived();
    // The other side ended the connection; bytes not yet taken stay takeable
    // until close().
    void closedByPeer();
};

class SocketTcpClient final : public TcpClient {
    Q_OBJECT
public:
    explicit SocketTcpClient(QObject *parent = nullptr);
    ~SocketTcpClient() override;

    void connectToHost(const QString &host, quint16 port) override;
    void send(const QByteArray &bytes) override;
    QByteArray take(qint64 maxBytes) override;
    qint64 bytesWaiting() const override;
    void close() override;

private:
    QTcpSocket *socket_ = nullptr;
    // Bytes read off the socket when the peer closed, so that they outlive it.
    QByteArray leftover_;
    bool closing_ = false;
};

} // namespace kiva::platform
