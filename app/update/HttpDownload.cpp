/*
 * Fetches one file over a plain HTTP/1.0 connection and puts it in place only when it is complete.
 * DownloadFile() opens the output and connects; the client's signals then send the request, split
 * the header from the body and write the bytes. The server closing the connection marks the end,
 * and the byte count must then match the announced length. running_ tells late signals that a
 * download is over, and HeaderPending tells whether the next bytes are the header. Failures go
 * through fail(), while a timeout has its own signal.
 */
#include "HttpDownload.h"

#include "UpdateText.h"
#include "platform/CodePage.h"
#include "platform/TcpClient.h"
#include "platform/Ticker.h"

#include <QSaveFile>

namespace kiva {

namespace {

// Both placeholders are also written out inside the template below; a change here must be made
// there too, or httpRequest() will replace nothing.
const QString kPathPlaceholder = QStringLiteral("_$-$_$-");
const QString kHostPlaceholder = QStringLiteral("@$@@$@");
const QString kContentLength = QStringLiteral("Content-Length: ");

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

// "HTTP/1.x 200 ..." as the first line of the header.
bool statusIsOk(const QString &header, QString *statusLine)
{
    *statusLine = header.section(QStringLiteral("\r\n"), 0, 0);
    // "HTTP/1.0 200 OK" splits into three parts and passes. Another code, such as the redirect
    // 301, counts as a failure.
    const QStringList parts = statusLine->split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return parts.size() >= 2 && parts[0].startsWith(QStringLiteral("HTTP/"))
           && parts[1] == QStringLiteral("200");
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

void HttpDownload::DownloadFile(const QString &url, const QString &localFile, bool withProgress)
{
    // The local file is not deleted first: it stays as it is until a
    // complete download replaces it.
    url_ = url;
    // Set before the checks below; when one of them fails, fail() stops the timer and clears the
    // flag again.
    running_ = true;
    TimeoutSeconds = 0;
    timer_.start(kTimeoutTickMs);
    HasProgress = withProgress;
    // HasProgress belongs to this download, while hasProgressTarget_ stays set until reset(), also
    // through a later download without progress.
    if (withProgress)
        hasProgressTarget_ = true;

    const auto address = parseHttpUrl(url);
    if (!address) {
        fail(QStringLiteral("ungültige Serveradresse"));
        return;
    }
    RequestText = httpRequest(address->path, address->hostPart);

    // QSaveFile writes to a temporary file and replaces the target on commit(); destroying it
    // without a commit discards the bytes.
    file_ = std::make_unique<QSaveFile>(localFile);
    if (!file_->open(QIODevice::WriteOnly)) {
        fail(localFile + QStringLiteral(" kann nicht geschrieben werden: ") + file_->errorString());
        return;
    }
    contentLength_ = -1;
    bodyBytes_ = 0;
    // Set before connecting, so that the first data event is read as the header.
    HeaderPending = true;
    tcp_.connectToHost(address->host, address->port);
}

void HttpDownload::CloseDownload()
{
    if (hasProgressTarget_)
        setProgress(0);
    tcp_.close();
    // An unfinished download leaves the local file as it was.
    file_.reset();
    timer_.stop();
    running_ = false;
    HeaderPending = false;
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
        // Bytes that arrive after the end are taken and dropped, so they cannot be mistaken for
        // the start of a later answer.
        tcp_.take(-1);
        return;
    }
    // Arriving data restarts the count, so the limit applies to silence and not to the whole
    // duration.
    TimeoutSeconds = 0;
    if (HeaderPending) {
        takeHeaderChunk();
    } else if (!writeBody(tcp_.take(-1))) {
        return;
    }
    // takeHeaderChunk() returns nothing; a failure inside it shows only in this flag.
    if (running_)
        refreshLabels();
}

void HttpDownload::takeHeaderChunk()
{
    // The header must end within the first chunk; later bytes wait in the
    // client for the next data event.
    const QByteArray chunk = tcp_.take(kHeaderChunk);
    HeaderText = platform::decodeCodePage(chunk);
    HeaderPending = false;

    // Searched in the raw bytes and not in the decoded text, because the position is used below to
    // cut the body out of the chunk.
    const qsizetype end = chunk.indexOf("\r\n\r\n");
    if (end < 0) {
        fail(QStringLiteral("Antwortkopf endet nicht in den ersten %1 Bytes").arg(chunk.size()));
        return;
    }
    QString statusLine;
    if (!statusIsOk(HeaderText, &statusLine)) {
        fail(QStringLiteral("Server antwortet \"") + statusLine + QLatin1Char('"'));
        return;
    }
    const qsizetype at = HeaderText.indexOf(kContentLength);
    const qsizetype cr = at < 0 ? -1 : HeaderText.indexOf(QLatin1Char('\r'), at);
    bool ok = false;
    // The name with its colon and blank is 16 characters long, so "Content-Length: 1234" gives the
    // text "1234". A missing field leaves ok false and ends in the failure below, since
    // completeness could not be checked without a length.
    const qint64 length =
        cr < 0 ? -1 : HeaderText.mid(at + kContentLength.size(), cr - at - kContentLength.size())
                          .toLongLong(&ok);
    if (!ok || length < 0) {
        fail(QStringLiteral("Antwort ohne gültige Längenangabe"));
        return;
    }
    contentLength_ = length;
    if (HasProgress)
        setProgress(progressValue_, length);
    // Skips the four bytes of the empty line: a header ending at 200 has its body from 204. The
    // result can be ignored because a write error has already gone through fail(), and callers
    // test running_.
    writeBody(chunk.mid(end + 4));
}

bool HttpDownload::writeBody(const QByteArray &bytes)
{
    // Happens when the chunk ends exactly with the header.
    if (bytes.isEmpty())
        return true;
    if (file_->write(bytes) != bytes.size()) {
        // The reason is put together before fail() runs, which destroys file_.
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
    // Bytes the server sent before it closed are part of the file, even when
    // no data event came after the header chunk.
    if (HeaderPending) {
        // No byte ever came, so there is no header to read.
        if (tcp_.bytesWaiting() == 0) {
            fail(QStringLiteral("Server hat ohne Antwort beendet"));
            return;
        }
        takeHeaderChunk();
    }
    if (running_ && tcp_.bytesWaiting() > 0 && !writeBody(tcp_.take(-1)))
        return;
    // Also catches a header that was refused just above, where file_ is already gone.
    if (!running_)
        return;
    refreshLabels();
    tcp_.close();
    timer_.stop();
    // A connection cut after 1000 of 1200 bytes ends here, and so does one that sent too much; the
    // target stays untouched.
    if (bodyBytes_ != contentLength_) {
        fail(QStringLiteral("%1 von %2 Bytes erhalten").arg(bodyBytes_).arg(contentLength_));
        return;
    }
    if (!file_->commit()) {
        fail(QStringLiteral("Datei kann nicht gespeichert werden: ") + file_->errorString());
        return;
    }
    file_.reset();
    running_ = false;
    // Comes last, with the state already cleared, so a slot may start the next download at once.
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
