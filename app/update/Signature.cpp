#include "Signature.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <sodium.h>

namespace kiva {

namespace {

constexpr qsizetype kSignatureBytes = 2 + 8 + crypto_sign_BYTES;
constexpr qsizetype kKeyBytes = 2 + 8 + crypto_sign_PUBLICKEYBYTES;
// A program file is hashed in pieces of this size, never held whole.
constexpr qint64 kPieceBytes = 64 * 1024;
// How much of an unexpected trusted comment the log shows.
constexpr qsizetype kShownCommentChars = 80;
const QByteArray kTrustedPrefix = QByteArrayLiteral("trusted comment: ");

using Hash = std::array<unsigned char, crypto_generichash_BYTES_MAX>;

bool sodiumReady()
{
    // sodium_init returns 0 the first time, 1 when already initialised and -1 on failure. The
    // static keeps the answer, so the call is made once.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Decodes strictly and insists on the exact size, which lets the callers read at fixed offsets
// without further length checks.
std::optional<QByteArray> fromBase64(const QByteArray &text, qsizetype expectedSize)
{
    auto r = QByteArray::fromBase64Encoding(text.trimmed(),
                                            QByteArray::AbortOnBase64DecodingErrors);
    if (!r || r.decoded.size() != expectedSize)
        return std::nullopt;
    return r.decoded;
}

bool verifyDetached(const QByteArray &signature, const unsigned char *message, size_t size,
                    const PublicKey &key)
{
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.constData()),
                                       message, size, key.key.data())
           == 0;
}

// A .minisig text whose every part but the file's own signature has been
// checked: the format, the key, and the trusted comment with its signature.
struct CheckedSignature {
    QByteArray fileSignature; // crypto_sign_BYTES
    QString error;
};

CheckedSignature checkSignatureText(const QByteArray &signatureText, const PublicKey &key,
                                    const QByteArray &expectedComment)
{
    if (!sodiumReady())
        return {{}, QStringLiteral("Prüfbibliothek nicht verfügbar")};

    QList<QByteArray> lines = signatureText.split('\n');
    for (QByteArray &l : lines) {
        if (l.endsWith('\r'))
            l.chop(1);
    }
    // untrusted comment, signature, trusted comment, comment signature
    const QString badFormat = QStringLiteral("Signaturdatei hat nicht das erwartete Format");
    if (lines.size() < 4 || !lines[2].startsWith(kTrustedPrefix))
        return {{}, badFormat};
    const auto sig = fromBase64(lines[1], kSignatureBytes);
    const auto commentSig = fromBase64(lines[3], crypto_sign_BYTES);
    if (!sig || !commentSig)
        return {{}, badFormat};

    const QByteArray algorithm = sig->left(2);
    if (algorithm == "Ed")
        return {{}, QStringLiteral("Signatur im alten Verfahren (minisign -l) wird nicht angenommen")};
    if (algorithm != "ED")
        return {{}, QStringLiteral("unbekanntes Signaturverfahren")};
    if (!std::equal(key.keyId.begin(), key.keyId.end(),
                    reinterpret_cast<const uint8_t *>(sig->constData()) + 2))
        return {{}, QStringLiteral("mit einem anderen Schlüssel signiert")};

    // The trusted comment is signed together with the file signature.
    const QByteArray fileSignature = sig->mid(10);
    const QByteArray comment = lines[2].mid(kTrustedPrefix.size());
    const QByteArray signedComment = fileSignature + comment;
    if (!verifyDetached(*commentSig, reinterpret_cast<const unsigned char *>(signedComment.constData()),
                        static_cast<size_t>(signedComment.size()), key))
        return {{}, QStringLiteral("Kommentar der Signatur wurde verändert")};
    if (comment != expectedComment) {
        QString shown = QString::fromUtf8(comment.left(kShownCommentChars * 4)).left(kShownCommentChars);
        return {{}, QStringLiteral("Signatur gilt für \"") + shown + QStringLiteral("\", erwartet \"")
                        + QString::fromUtf8(expectedComment) + QLatin1Char('"')};
    }
    return {fileSignature, {}};
}

QString checkHash(const Hash &hash, const QByteArray &fileSignature, const PublicKey &key)
{
    if (!verifyDetached(fileSignature, hash.data(), hash.size(), key))
        return QStringLiteral("Datei passt nicht zur Signatur");
    return {};
}

} // namespace

std::optional<PublicKey> parsePublicKey(const QString &base64Line)
{
    // A character outside Latin-1 turns into a question mark, which is not base64, so the decoding
    // rejects it.
    const auto raw = fromBase64(base64Line.toLatin1(), kKeyBytes);
    if (!raw || !raw->startsWith("Ed"))
        return std::nullopt;
    PublicKey k;
    // Bytes 2 to 9 are the key id and bytes 10 to 41 the key itself.
    std::copy_n(reinterpret_cast<const uint8_t *>(raw->constData()) + 2, 8, k.keyId.begin());
    std::copy_n(reinterpret_cast<const uint8_t *>(raw->constData()) + 10, k.key.size(),
                k.key.begin());
    return k;
}

QByteArray releaseComment(const QString &serverName, const QString &version)
{
    QByteArray comment = "file:" + serverName.toUtf8();
    if (!version.isEmpty())
        comment += " version:" + version.toUtf8();
    return comment;
}

QString verifySignature(const QByteArray &content, const QByteArray &signatureText,
                        const PublicKey &key, const QByteArray &expectedComment)
{
    const CheckedSignature checked = checkSignatureText(signatureText, key, expectedComment);
    if (!checked.error.isEmpty())
        return checked.error;
    Hash hash{};
    crypto_generichash(hash.data(), hash.size(),
                       reinterpret_cast<const unsigned char *>(content.constData()),
                       static_cast<unsigned long long>(content.size()), nullptr, 0);
    return checkHash(hash, checked.fileSignature, key);
}

QString verifyFile(const QString &file, const QString &signatureFile, const PublicKey &key,
                   const QByteArray &expectedComment)
{
    QFile sig(signatureFile);
    if (!sig.open(QIODevice::ReadOnly))
        return QStringLiteral("keine Signatur vorhanden");
    if (sig.size() > kMaxSignatureBytes)
        return QStringLiteral("Signaturdatei hat nicht das erwartete Format");
    const CheckedSignature checked = checkSignatureText(sig.read(kMaxSignatureBytes), key, expectedComment);
    if (!checked.error.isEmpty())
        return checked.error;

    // What is checked must be what is renamed into place, not a link's target.
    if (QFileInfo(file).isSymLink())
        return QStringLiteral("Datei ist eine symbolische Verknüpfung");
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("Datei nicht lesbar");
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
    QByteArray piece(kPieceBytes, Qt::Uninitialized);
    for (;;) {
        const qint64 n = f.read(piece.data(), kPieceBytes);
        if (n < 0)
            return QStringLiteral("Datei nicht lesbar");
        if (n == 0)
            break;
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char *>(piece.constData()),
                                  static_cast<unsigned long long>(n));
    }
    Hash hash{};
    crypto_generichash_final(&state, hash.data(), hash.size());
    return checkHash(hash, checked.fileSignature, key);
}

} // namespace kiva
