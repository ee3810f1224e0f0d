#pragma once

#include "platform/TextLine.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

class QFile;

namespace kiva {

namespace platform {
class TcpClient;
class Ticker;
} // namespace platform

// Where a URL of the update server points: the host part as written (it
// goes into the Host line), the host and port to connect to, the path.
struct HttpAddress {
    QString hostPart;
    QString host;
    quint16 port = 80;
    QString path;
};
// nullopt when the host part carries a port that is not a number from 1
// to 65535.
std::optional<HttpAddress> parseHttpUrl(const QString &url);

// The fixed HTTP/1.0 request for a path and a Host line, CR LF throughout,
// ended by the blank line.
QString httpRequest(const QString &path, const QString &hostPart);

// What a download needs of an answer's header (the bytes before the blank
// line). Header names match whatever their case, as proxies may change it.
struct HttpAnswer {
    QString statusLine;
    bool ok = false; // "HTTP/1.x 200"
    // -1 when missing, not a plain decimal number, or given twice with
    // different values.
    qint64 contentLength = -1;
};
HttpAnswer readHttpHeader(const QByteArray &header);

// The update window's own HTTP/1.0 client: one download at a time into a
// local file, with progress and a time-out after 15 seconds without data.
// The local file is created new for each download, never written through a
// name that is already there; a download that does not end with the whole
// body leaves no file behind.
class HttpDownload : public QObject {
    Q_OBJECT
public:
    // The header may come in several pieces; it must end within this many
    // bytes.
    static constexpr int kHeaderChunk = 350;
    static constexpr int kTimeoutSeconds = 15;
    static constexpr int kTimeoutTickMs = 1000;

    // `log` is the window's FLog; the time-out writes its lines there.
    HttpDownload(platform::TcpClient &tcp, platform::Ticker &timerTimeout, TextLine &log,
                 QObject *parent = nullptr);
    ~HttpDownload() override;

    // Callers call CloseDownload first. withProgress: the download moves the
    // progress bar. A body longer than maxBytes is refused, by its announced
    // length before anything is written and by the bytes as they come.
    void DownloadFile(const QString &url, const QString &localFile, bool withProgress,
                      qint64 maxBytes);
    void CloseDownload();
    bool running() const { return running_; }
    // As a freshly loaded window: no progress bar given, empty labels.
    void reset();

    QString RequestText;
    bool HeaderPending = false;
    QString HeaderText; // the header as far as it has come, as text
    bool HasProgress = false;
    int16_t TimeoutSeconds = 0;

    // The progress bar: none until a download is given one.
    bool hasProgressTarget() const { return hasProgressTarget_; }
    qint64 progressValue() const { return progressValue_; }
    qint64 progressMaximum() const { return progressMaximum_; }

    TextLine ProgressInfo;
    TextLine ProgressPercent;
    TextLine FTest; // seconds without data

signals:
    // The server closed the connection after the whole body; the local file
    // is in place.
    void completed();
    // The download ended without a usable file; none is left behind.
    void failed(const QString &url, const QString &reason);
    // No data for 15 seconds; the log already says so.
    void timedOut();
    void progressChanged(qint64 value, qint64 maximum);

private:
    void onConnected();
    void onData();
    void onClosedByPeer();
    void onTick();
    // Takes header bytes up to the limit; false when the download has ended.
    bool collectHeader();
    bool writeBody(const QByteArray &bytes);
    void refreshLabels();
    void setProgress(qint64 value, std::optional<qint64> maximum = std::nullopt);
    void fail(const QString &reason);

    void dropFile();

    platform::TcpClient &tcp_;
    platform::Ticker &timer_;
    TextLine &log_;
    std::unique_ptr<QFile> file_;
    QString url_;
    bool running_ = false;
    qint64 maxBytes_ = 0;
    QByteArray header_;
    qint64 contentLength_ = -1;
    qint64 bodyBytes_ = 0;
    bool hasProgressTarget_ = false;
    qint64 progressValue_ = 0;
    qint64 progressMaximum_ = 0;
};

} // namespace kiva
