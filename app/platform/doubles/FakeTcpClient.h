#pragma once

#include "../TcpClient.h"

#include <QByteArray>
#include <QString>

namespace kiva::platform {

// A connection the test plays the server of: it accepts, delivers bytes in
// the chunks it chooses and closes; what the client sent is kept.
class FakeTcpClient final : public TcpClient {
public:
    QString host;
    quint16 port = 0;
    int connects = 0;
    int closes = 0;
    bool open = false;
    QByteArray sent;
    QByteArray waiting;

    void connectToHost(const QString &h, quint16 p) override
    {
        close();
        host = h;
        port = p;
        ++connects;
        open = true;
        sent.clear();
    }
    void send(const QByteArray &bytes) override { sent += bytes; }
    QByteArray take(qint64 maxBytes) override
    {
        const QByteArray out = maxBytes < 0 ? waiting : waiting.left(maxBytes);
        waiting.remove(0, out.size());
        return out;
    }
    qint64 bytesWaiting() const override { return waiting.size(); }
    void close() override
    {
        if (open)
            ++closes;
        open = false;
        waiting.clear();
    }

    // The server's side.
    void accept() { emit connected(); }
    void deliver(const QByteArray &bytes)
    {
        waiting += bytes;
        emit dataArrived();
    }
    void hangUp() { emit closedByPeer(); }
};

} // namespace kiva::platform
