// The memory a program file costs on its way in: a 200 MiB file fetched by
// the update's own HTTP client from a server on 127.0.0.1 and then checked
// against its signature, the way the update check takes a new player. Both
// go through the file in pieces, so the peak resident memory should barely
// move; a check that read the file whole would add the file's size.

#include "BenchSupport.h"
#include "platform/TcpClient.h"
#include "platform/TextLine.h"
#include "platform/Ticker.h"
#include "update/HttpDownload.h"
#include "update/Signature.h"
#include "update/UpdateSession.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <arpa/inet.h>
#include <cstdio>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace kiva;

namespace {

// Exactly 200 pieces of kPiece, so the writing loop ends on this size. main() compares the
// downloaded file against it and changes the byte at its half, so the three uses must agree.
constexpr qint64 kFileBytes = 200LL * 1024 * 1024;
constexpr qint64 kPiece = 1024 * 1024;
// Goes into the signature through minisign's -t and is handed to both verifyFile calls; a change
// here reaches both ends.
const QByteArray kComment = "file:KivaMP3Player version:0.153";

// True only when the program started, ended by itself within 120 s and returned 0. A program that
// cannot be started makes waitForFinished return false, so it needs no case of its own.
bool run(const QString &program, const QStringList &args)
{
    QProcess p;
    // A program that asks for input reads an end of file at once instead of waiting for a
    // terminal.
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, args);
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Bytes that differ from piece to piece, written a piece at a time.
bool writeProgramFile(const QString &name)
{
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray piece(kPiece, Qt::Uninitialized);
    // The state must not be 0, since shifts and XORs of 0 give 0 again. It runs on from piece to
    // piece, which makes the pieces differ, and the fixed start gives the same file on every run.
    quint32 x = 2463534242u;
    for (qint64 done = 0; done < kFileBytes; done += kPiece) {
        for (char &c : piece) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            c = static_cast<char>(x);
        }
        if (f.write(piece) != piece.size())
            return false;
    }
    // The destructor of f writes out what is still buffered and closes the file before minisign
    // gets to read it.
    return true;
}

// An HTTP/1.0 server for one answer: the file, read and sent in pieces by a
// thread of its own, then the connection closed.
class OneFileServer {
public:
    // The zeroed address leaves the port at 0, so bind picks a free one and getsockname reads it
    // back. If any step fails, port_ stays 0 and no thread is started.
    explicit OneFileServer(const QString &file) : file_(file)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(fd_, 1) != 0
            || ::getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &len) != 0)
            return;
        port_ = ntohs(a.sin_port);
        // Started last, when fd_ and port_ are set. The socket already listens, so a client that
        // connects before the thread reaches accept waits in the queue.
        thread_ = std::thread([this] { serve(); });
    }
    // The join comes first because serve() uses the members until it returns.
    ~OneFileServer()
    {
        if (thread_.joinable())
            thread_.join();
        if (fd_ >= 0)
            ::close(fd_);
    }
    quint16 port() const { return port_; }

private:
    void serve()
    {
        const int c = ::accept(fd_, nullptr, nullptr);
        if (c < 0)
            return;
        QByteArray request;
        char buf[4096];
        // The blank line that ends the request may be split over two recv calls, so the search
        // runs over everything received so far, not over the last piece.
        while (!request.contains("\r\n\r\n")) {
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            request.append(buf, n);
        }
        QFile f(file_);
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray header = "HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(f.size()) + "\r\n\r\n";
            bool ok = sendAll(c, header);
            // The server lives in the process whose memory is measured, so it must not hold the
            // file either: 200 MiB go out as 3200 pieces of 64 KiB.
            QByteArray piece(64 * 1024, Qt::Uninitialized);
            for (qint64 n; ok && (n = f.read(piece.data(), piece.size())) > 0;)
                ok = sendAll(c, QByteArrayView(piece.constData(), n));
        }
        ::shutdown(c, SHUT_WR);
        ::close(c);
    }
    static bool sendAll(int c, QByteArrayView bytes)
    {
        for (qsizetype sent = 0; sent < bytes.size();) {
            // send may take fewer bytes than offered, hence the loop. MSG_NOSIGNAL turns a
            // connection closed by the client into an error return; without it SIGPIPE would end
            // the whole benchmark.
            const ssize_t n = ::send(c, bytes.data() + sent, static_cast<size_t>(bytes.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += n;
        }
        return true;
    }

    QString file_;
    int fd_ = -1;
    quint16 port_ = 0;
    std::thread thread_;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::printf("bench_update: a %lld MiB program file downloaded and checked against its signature\n",
                kFileBytes / (1024 * 1024));

    QTemporaryDir dir;
    const QString served = dir.filePath(QStringLiteral("KivaMP3Player"));
    const QString keyFile = dir.filePath(QStringLiteral("bench.key"));
    const QString pubFile = dir.filePath(QStringLiteral("bench.pub"));
    // The order matters: signing needs both the file and the key, and || stops at the first step
    // that fails. -W creates the key without a password, so no step has to prompt for one.
    if (!writeProgramFile(served)
        || !run(QStringLiteral("minisign"), {QStringLiteral("-G"), QStringLiteral("-W"), QStringLiteral("-p"), pubFile,
                                              QStringLiteral("-s"), keyFile})
        || !run(QStringLiteral("minisign"), {QStringLiteral("-S"), QStringLiteral("-s"), keyFile, QStringLiteral("-m"),
                                              served, QStringLiteral("-t"), QString::fromLatin1(kComment)})) {
        std::printf("  could not prepare the signed file (minisign)\n");
        return 1;
    }
    QFile pub(pubFile);
    pub.open(QIODevice::ReadOnly);
    // The first line of a minisign public key file is a comment and the second holds the key.
    // value(1) yields an empty array when there is no second line.
    const auto key = parsePublicKey(QString::fromLatin1(pub.readAll().split('\n').value(1).trimmed()));
    if (!key) {
        std::printf("  the generated public key does not read\n");
        return 1;
    }

    const QString target = dir.filePath(QStringLiteral("KivaMP3Player.tmp"));
    const QString targetSig = signatureOf(target);
    QFile::copy(signatureOf(served), targetSig);

    // A peak does not fall again, so it is read after the preparations; whatever they needed is
    // then part of the starting value.
    const double peakBefore = bench::peakResidentMegabytes();

    // The download, as the update check starts it.
    platform::SocketTcpClient tcp;
    platform::TimerTicker timeout;
    TextLine log;
    HttpDownload download(tcp, timeout, log);
    OneFileServer server(served);
    QEventLoop loop;
    bool completed = false;
    QString failure;
    // Each way the download can end stores its result and quits the loop; without the quit, exec()
    // below would run on until the 300 s timer.
    QObject::connect(&download, &HttpDownload::completed, &loop, [&] {
        completed = true;
        loop.quit();
    });
    QObject::connect(&download, &HttpDownload::failed, &loop, [&](const QString &, const QString &why) {
        failure = why;
        loop.quit();
    });
    QObject::connect(&download, &HttpDownload::timedOut, &loop, [&] {
        failure = QStringLiteral("time-out");
        loop.quit();
    });
    QTimer::singleShot(300000, &loop, [&] {
        failure = QStringLiteral("no end within 300 s");
        loop.quit();
    });
    const auto t0 = bench::Clock::now();
    download.DownloadFile(QStringLiteral("http://127.0.0.1:%1/KivaMP3/Downloads/KivaMP3Player").arg(server.port()),
                          target, true, UpdateSession::kMaxProgramFileBytes);
    loop.exec();
    const double downloadSeconds = bench::secondsSince(t0);
    const double peakAfterDownload = bench::peakResidentMegabytes();

    const auto t1 = bench::Clock::now();
    // An empty text means the signature matched; anything else is the reason it did not.
    const QString check = verifyFile(target, targetSig, *key, kComment);
    const double checkSeconds = bench::secondsSince(t1);
    const double peakAfterCheck = bench::peakResidentMegabytes();

    // The check must have looked at the bytes: one changed byte in the
    // middle fails it.
    QString tamperedCheck;
    {
        QFile f(target);
        if (f.open(QIODevice::ReadWrite) && f.seek(kFileBytes / 2)) {
            char c = 0;
            f.getChar(&c);
            // getChar moved the position on by one, so it is set back to overwrite the same byte.
            // XOR with 1 changes the byte whatever its value, and the file keeps its size.
            f.seek(kFileBytes / 2);
            f.putChar(static_cast<char>(c ^ 1));
        }
    }
    tamperedCheck = verifyFile(target, targetSig, *key, kComment);

    const bool workDone = completed && QFile(target).size() == kFileBytes && check.isEmpty()
                          && !tamperedCheck.isEmpty();
    if (!workDone) {
        std::printf("  the work did not check out: completed %d, size %lld, check \"%s\", tampered check \"%s\", "
                    "failure \"%s\"\n",
                    completed, static_cast<long long>(QFile(target).size()), qPrintable(check),
                    qPrintable(tamperedCheck), qPrintable(failure));
        return 1;
    }
    const double mb = static_cast<double>(kFileBytes) / (1024.0 * 1024.0);
    const double grownDownload = peakAfterDownload - peakBefore;
    // Counted from the start, not from the end of the download, so the limit covers both steps.
    // With peaks of 40, 44 and 47 MB the growth is 4 for the download and 7 with the check.
    const double grownCheck = peakAfterCheck - peakBefore;
    std::printf("  %-44s %8.2f s   %7.1f MB/s\n", "download to disk", downloadSeconds, mb / downloadSeconds);
    std::printf("  %-44s %8.2f s   %7.1f MB/s\n", "signature check from the file", checkSeconds, mb / checkSeconds);
    std::printf("  %-44s %8.1f MB before, +%.1f MB download, +%.1f MB with check\n", "peak resident memory", peakBefore,
                grownDownload, grownCheck);
    bench::verdict("download and check add at most 32 MB to the peak resident memory", grownCheck <= 32.0);
    return 0;
}
