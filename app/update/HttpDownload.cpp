#include "HttpDownload.h"

#include "ProgramReplace.h"
#include "UpdateText.h"
#include "platform/CodePage.h"
#include "platform/TcpClient.h"
#include "platform/Ticker.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace kiva {

namespace {

const QString kPathPlaceholder = QStringLiteral("_$-$_$-");
const QString kHostPlaceholder = QStringLiteral("@$@@$@");

// Ends after the Host line, without the empty line that closes a header; httpRequest() adds that.
QString requestTemplate()
{
    const QString crlf = QStringLiteral("\r\n");
    return QStringLiteral("GET _$-$_$- HTTP/1.0") + crlf
           + QStringLiteral("Accept: image/gif, image/x-xbitmap, image/jpeg, ")
           + QStringLiteral("image/pjpeg, application/vnd.ms-powerpoint, ")
           + QStringLiteral("application/vnd.ms-excel, application/msword, ")
           + QStringLiteral("application/x-comet, */*") + crlf
           + QStringLiteral("Accept-Language: en") + crlf
           + QStringLiteral("Accept-Encoding: gzip , deflate") + crlf
           + QStringLiteral("Cache-Control: no-cache") + crlf
           + QStringLiteral("Proxy-Connection: Keep-Alive") + crlf
           + QStringLiteral("User-Agent: RUZ Agent 1.0") + crlf
           + QStringLiteral("Host: @$@@$@") + crlf;
}

// A header value of digits only; -1 otherwise.
qint64 decimal(const QByteArray &text)
{
    if (text.isEmpty() || text.size() > 18)
        return -1;
    qint64 n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

} // namespace

std::optional<HttpAddress> parseHttpUrl(const QString &url)
{
    HttpAddress a;
    // Cuts seven characters without looking at them, so the caller must pass an address with that
    // prefix. A rest of "host:8080/a.zip" then gives hostPart "host:8080", path "/a.zip", host
    // "host" and port 8080.
    const QString rest = url.mid(7); // "http://"
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    a.hostPart = slash < 0 ? rest : rest.left(slash);
    a.path = slash < 0 ? QStringLiteral("/") : rest.mid(slash);
    a.host = a.hostPart;
    const qsizetype colon = a.hostPart.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0) {
        bool ok = false;
        const uint port = a.hostPart.mid(colon + 1).toUInt(&ok);
        // An empty or non-numeric port fails the conversion; 0 and values above 65535 are no
        // usable port.
        if (!ok || port == 0 || port > 65535)
            return std::nullopt;
        // Only host loses the port, as it is used for connecting; hostPart keeps it for the Host
        // line.
        a.host = a.hostPart.left(colon);
        a.port = static_cast<quint16>(port);
    }
    return a;
}

QString httpRequest(const QString &path, const QString &hostPart)
{
    QString r = requestTemplate();
    r.replace(kPathPlaceholder, path);
    r.replace(kHostPlaceholder, hostPart);
    return r + QStringLiteral("\r\n");
}

HttpAnswer readHttpHeader(const QByteArray &header)
{
    HttpAnswer a;
    const QList<QByteArray> lines = header.split('\n');
    const auto withoutCr = [](QByteArray line) {
        if (line.endsWith('\r'))
            line.chop(1);
        return line;
    };
    const QByteArray status = withoutCr(lines.value(0));
    a.statusLine = platform::decodeCodePage(status);
    const QList<QByteArray> parts = status.simplified().split(' ');
    a.ok = parts.size() >= 2 && parts[0].startsWith("HTTP/") && parts[1] == "200";

    bool seen = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = withoutCr(lines[i]);
        const qsizetype colon = line.indexOf(':');
        if (colon < 0 || line.left(colon).trimmed().compare("content-length", Qt::CaseInsensitive) != 0)
            continue;
        const qint64 length = decimal(line.mid(colon + 1).trimmed());
        // Two lengths that differ leave no way to tell which one is meant.
        if (length < 0 || (seen && length != a.contentLength))
            return {a.statusLine, a.ok, -1};
        a.contentLength = length;
        seen = true;
    }
    return a;
}

HttpDownload::HttpDownload(platform::TcpClient &tcp, platform::Ticker &timerTimeout,
                           TextLine &log, QObject *parent)
    : QObject(parent), tcp_(tcp), timer_(timerTimeout), log_(log)
{
    // The client and the timer are borrowed and must outlive this object, because the destructor
    // still closes one and stops the other.
    connect(&tcp_, &platform::TcpClient::connected, this, &HttpDownload::onConnected);
    connect(&tcp_, &platform::TcpClient::dataArrived, this, &HttpDownload::onData);
    connect(&tcp_, &platform::TcpClient::closedByPeer, this, &HttpDownload::onClosedByPeer);
    connect(&timer_, &platform::Ticker::tick, this, &HttpDownload::onTick);
}

HttpDownload::~HttpDownload()
{
    CloseDownload();
}

void HttpDownload::DownloadFile(const QString &url, const QString &localFile, bool withProgress,
                                qint64 maxBytes)
{
    url_ = url;
    running_ = true;
    TimeoutSeconds = 0;
    timer_.start(kTimeoutTickMs);
    HasProgress = withProgress;
    if (withProgress)
        hasProgressTarget_ = true;

    const auto address = parseHttpUrl(url);
    if (!address) {
        fail(QStringLiteral("ungültige Serveradresse"));
        return;
    }
    RequestText = httpRequest(address->path, address->hostPart);

    // The file is made anew: whatever lies at its name goes first, and a
    // name that is taken again in between makes the download fail instead
    // of writing through it. A link there was planted: the link goes, its
    // target is never touched, and the download does not go on.
    const bool planted = QFileInfo(localFile).isSymLink();
    QFile::remove(localFile);
    if (planted) {
        fail(localFile + QStringLiteral(" war eine symbolische Verknüpfung; sie wurde entfernt"));
        return;
    }
    auto file = std::make_unique<QFile>(localFile);
    if (!openNewFile(*file)) {
        fail(localFile + QStringLiteral(" kann nicht neu angelegt werden: ") + file->errorString());
        return;
    }
    file_ = std::move(file);
    maxBytes_ = maxBytes;
    header_.clear();
    HeaderText.clear();
    contentLength_ = -1;
    bodyBytes_ = 0;
    HeaderPending = true;
    tcp_.connectToHost(address->host, address->port);
}

void HttpDownload::CloseDownload()
{
    if (hasProgressTarget_)
        setProgress(0);
    tcp_.close();
    dropFile();
    timer_.stop();
    running_ = false;
    HeaderPending = false;
}

void HttpDownload::dropFile()
{
    // An unfinished download leaves nothing on disk.
    if (!file_)
        return;
    file_->close();
    file_->remove();
    file_.reset();
}

void HttpDownload::reset()
{
    // Comes before the flag is cleared; the call below then sets the maximum to 0 too, which
    // CloseDownload() leaves alone.
    CloseDownload();
    hasProgressTarget_ = false;
    setProgress(0, 0);
    HasProgress = false;
    TimeoutSeconds = 0;
    ProgressInfo.setText({});
    ProgressPercent.setText({});
    FTest.setText({});
}

void HttpDownload::onConnected()
{
    if (running_)
        tcp_.send(platform::encodeCodePage(RequestText));
}

void HttpDownload::onData()
{
    if (!running_) {
        tcp_.take(-1);
        return;
    }
    TimeoutSeconds = 0;
    if (HeaderPending) {
        // Bytes behind the header's limit wait in the client for the next
        // data event.
        if (!collectHeader())
            return;
    } else if (!writeBody(tcp_.take(-1))) {
        return;
    }
    refreshLabels();
}

bool HttpDownload::collectHeader()
{
    const QByteArray piece = tcp_.take(kHeaderChunk - header_.size());
    // The blank line may straddle two pieces.
    const qsizetype from = std::max<qsizetype>(0, header_.size() - 3);
    header_ += piece;
    HeaderText = platform::decodeCodePage(header_);
    const qsizetype end = header_.indexOf("\r\n\r\n", from);
    if (end < 0) {
        if (header_.size() >= kHeaderChunk) {
            fail(QStringLiteral("Antwortkopf endet nicht in den ersten %1 Bytes").arg(kHeaderChunk));
            return false;
        }
        return true; // more of the header comes with the next piece
    }
    HeaderPending = false;

    const HttpAnswer answer = readHttpHeader(header_.left(end));
    if (!answer.ok) {
        fail(QStringLiteral("Server antwortet \"") + answer.statusLine + QLatin1Char('"'));
        return false;
    }
    if (answer.contentLength < 0) {
        fail(QStringLiteral("Antwort ohne gültige Längenangabe"));
        return false;
    }
    if (answer.contentLength > maxBytes_) {
        fail(QStringLiteral("Server kündigt %1 Bytes an, erlaubt sind höchstens %2")
                 .arg(answer.contentLength)
                 .arg(maxBytes_));
        return false;
    }
    contentLength_ = answer.contentLength;
    if (HasProgress)
        setProgress(progressValue_, contentLength_);
    return writeBody(header_.mid(end + 4));
}

bool HttpDownload::writeBody(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return true;
    // The announced length is at most the limit, so this holds the limit too.
    if (bodyBytes_ + bytes.size() > contentLength_) {
        fail(QStringLiteral("Server sendet mehr als die angekündigten %1 Bytes").arg(contentLength_));
        return false;
    }
    if (file_->write(bytes) != bytes.size()) {
        fail(QStringLiteral("Datei kann nicht geschrieben werden: ") + file_->errorString());
        return false;
    }
    bodyBytes_ += bytes.size();
    if (HasProgress)
        setProgress(progressValue_ + bytes.size());
    return true;
}

void HttpDownload::onClosedByPeer()
{
    if (!running_)
        return;
    // Bytes the server sent before it closed are part of the answer, even
    // when no data event came for them.
    while (HeaderPending) {
        if (tcp_.bytesWaiting() == 0) {
            fail(header_.isEmpty() ? QStringLiteral("Server hat ohne Antwort beendet")
                                   : QStringLiteral("Server hat vor dem Ende des Antwortkopfs beendet"));
            return;
        }
        if (!collectHeader())
            return;
    }
    if (tcp_.bytesWaiting() > 0 && !writeBody(tcp_.take(-1)))
        return;
    refreshLabels();
    tcp_.close();
    timer_.stop();
    if (bodyBytes_ != contentLength_) {
        fail(QStringLiteral("%1 von %2 Bytes erhalten").arg(bodyBytes_).arg(contentLength_));
        return;
    }
    const bool flushed = file_->flush();
    file_->close();
    if (!flushed || file_->error() != QFileDevice::NoError) {
        fail(QStringLiteral("Datei kann nicht gespeichert werden: ") + file_->errorString());
        return;
    }
    file_.reset();
    running_ = false;
    emit completed();
}

void HttpDownload::onTick()
{
    ++TimeoutSeconds;
    FTest.setText(QString::number(TimeoutSeconds));
    if (TimeoutSeconds >= kTimeoutSeconds) {
        // Closed before the log entries and the signal, so whoever receives timedOut() finds the
        // download ended.
        CloseDownload();
        appendLog(log_, QStringLiteral("Zeitüberschreitung beim Warten auf Antwort..."));
        appendLog(log_, QString());
        appendLog(log_, QStringLiteral("Automatisches Update abgebrochen!"), false);
        emit timedOut();
    }
}

void HttpDownload::refreshLabels()
{
    if (!hasProgressTarget_)
        return;
    ProgressInfo.setText(progressInfoText(progressValue_, progressMaximum_));
    const QString percent = progressPercentText(progressValue_, progressMaximum_);
    // An empty text means there is no new percentage, and the label keeps its last one.
    if (!percent.isEmpty())
        ProgressPercent.setText(percent);
}

void HttpDownload::setProgress(qint64 value, std::optional<qint64> maximum)
{
    progressValue_ = value;
    // Without a maximum the previous one stays, so writeBody() can pass the value alone.
    if (maximum)
        progressMaximum_ = *maximum;
    emit progressChanged(progressValue_, progressMaximum_);
}

void HttpDownload::fail(const QString &reason)
{
    // Cleans up first, so a slot may start another download; url_ still holds the failed address.
    CloseDownload();
    emit failed(url_, reason);
}

} // namespace kiva
