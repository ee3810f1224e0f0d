/*
 * The constructor connects to a Unix socket, and each getTimePos then sends one JSON request line
 * and blocks until the reply with the same id arrives. The reply's value is discarded, so a call
 * amounts to one round trip. A failed connect, write or read ends the process through qFatal.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace kiva::bench {

// A blocking client with nothing but a socket, a write and reads to the
// matching reply: the floor any layer above it can reach.
class BareClient {
public:
    explicit BareClient(const QString &path)
    {
        sockaddr_un a;
        std::memset(&a, 0, sizeof a);
        a.sun_family = AF_UNIX;
        const QByteArray p = QFile::encodeName(path);
        // Copies at most one byte less than the field holds, so the zero from memset still ends
        // the path.
        std::memcpy(a.sun_path, p.constData(), std::min(sizeof a.sun_path - 1, static_cast<size_t>(p.size())));
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0)
            qFatal("bench: cannot connect to the player");
    }
    ~BareClient() { ::close(fd_); }

    void getTimePos()
    {
        const int id = ++id_;
        char line[128];
        const int n = std::snprintf(line, sizeof line,
                                    "{\"command\":[\"get_property\",\"time-pos\"],\"request_id\":%d}\n", id);
        if (::send(fd_, line, static_cast<size_t>(n), MSG_NOSIGNAL) != n)
            qFatal("bench: write failed");
        // The comma closes the number: without it, id 1 would also match a reply to id 12.
        char key[32];
        std::snprintf(key, sizeof key, "\"request_id\":%d,", id);
        for (;;) {
            const qsizetype nl = in_.indexOf('\n');
            if (nl >= 0) {
                const bool mine = in_.left(nl).contains(key);
                // Lines without the id are dropped too; bytes behind the newline stay for the next
                // pass or call.
                in_.remove(0, nl + 1);
                if (mine)
                    return;
                continue;
            }
            char buf[4096];
            const ssize_t r = ::recv(fd_, buf, sizeof buf, 0);
            if (r <= 0)
                qFatal("bench: player went away");
            // One recv may bring part of a line or several lines, so the search runs on the
            // collected bytes.
            in_.append(buf, r);
        }
    }

private:
    int fd_ = -1;
    int id_ = 0;
    QByteArray in_;
};

} // namespace kiva::bench
