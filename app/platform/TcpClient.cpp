/*
 * Passes a QTcpSocket's connection and data signals on to the reader. Bytes still unread when the
 * peer closes move into leftover_, which take() empties before it turns to the socket, so they
 * keep their order.
 */
#include "TcpClient.h"

#include <QTcpSocket>

namespace kiva::platform {

SocketTcpClient::SocketTcpClient(QObject *parent)
    : TcpClient(parent), socket_(new QTcpSocket(this))
{
    connect(socket_, &QTcpSocket::connected, this, &TcpClient::connected);
    connect(socket_, &QTcpSocket::readyRead, this, &TcpClient::dataArrived);
    connect(socket_, &QTcpSocket::disconnected, this, [this] {
        if (closing_)
            return;
        leftover_ += socket_->readAll();
        emit closedByPeer();
    });
}

SocketTcpClient::~SocketTcpClient()
{
    close();
}

void SocketTcpClient::connectToHost(const QString &host, quint16 port)
{
    close();
    socket_->connectToHost(host, port);
}

void SocketTcpClient::send(const QByteArray &bytes)
{
    socket_->write(bytes);
}

QByteArray SocketTcpClient::take(qint64 maxBytes)
{
    QByteArray out;
    if (maxBytes < 0) {
        out = leftover_ + socket_->readAll();
        leftover_.clear();
        return out;
    }
    out = leftover_.left(maxBytes);
    leftover_.remove(0, out.size());
    // With 3 bytes left over and maxBytes 5, the socket is asked for at most 2 more.
    if (out.size() < maxBytes)
        out += socket_->read(maxBytes - out.size());
    return out;
}

qint64 SocketTcpClient::bytesWaiting() const
{
    return leftover_.size() + socket_->bytesAvailable();
}

void SocketTcpClient::close()
{
    // abort() can emit disconnected before it returns; the flag makes the handler ignore it, so
    // closedByPeer is not emitted for a close begun here.
    closing_ = true;
    socket_->abort();
    closing_ = false;
    leftover_.clear();
}

} // namespace kiva::platform
