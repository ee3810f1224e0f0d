/*
 * Checks minisign signatures with libsodium. verifyFile turns the key text into a PublicKey, reads
 * both files and passes their contents to verifySignature, which does the cryptographic work.
 * Results are texts, where an empty one means valid, so callers must treat a non-empty return as
 * refusal.
 */
#include "Signature.h"

#include <QFile>
#include <QList>
#include <sodium.h>

namespace kiva {

namespace {

// Two bytes name the algorithm, eight identify the key, and the rest is the signature: 2 + 8 + 64
// = 74 bytes. The key line has the same head before its 32 key bytes, 42 in all.
constexpr qsizetype kSignatureBytes = 2 + 8 + crypto_sign_BYTES;
constexpr qsizetype kKeyBytes = 2 + 8 + crypto_sign_PUBLICKEYBYTES;
const QByteArray kTrustedPrefix = QByteArrayLiteral("trusted comment: ");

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

bool verifyDetached(const uint8_t *signature, const QByteArray &message, const PublicKey &key)
{
    return crypto_sign_verify_detached(signature,
                                       reinterpret_cast<const unsigned char *>(message.constData()),
                                       static_cast<unsigned long long>(message.size()),
                                       key.key.data())
           == 0;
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

QString verifySignature(const QByteArray &content, const QByteArray &signatureText,
                        const PublicKey &key)
{
    if (!sodiumReady())
        return QStringLiteral("Prüfbibliothek nicht verfügbar");

    QList<QByteArray> lines = signatureText.split('\n');
    for (QByteArray &l : lines) {
        if (l.endsWith('\r'))
            l.chop(1);
    }
    // untrusted comment, signature, trusted comment, comment signature
    if (lines.size() < 4 || !lines[2].startsWith(kTrustedPrefix))
        return QStringLiteral("Signaturdatei hat nicht das erwartete Format");
    const auto sig = fromBase64(lines[1], kSignatureBytes);
    const auto globalSig = fromBase64(lines[3], crypto_sign_BYTES);
    if (!sig || !globalSig)
        return QStringLiteral("Signaturdatei hat nicht das erwartete Format");

    const QByteArray algorithm = sig->left(2);
    // "Ed" signs the content directly, "ED" signs its hash. Only the signature makes this
    // distinction; parsePublicKey expects "Ed" in the key for both.
    const bool prehashed = algorithm == "ED";
    if (!prehashed && algorithm != "Ed")
        return QStringLiteral("unbekanntes Signaturverfahren");
    // The id only tells which key was used and gives a clearer reason than a failed check would.
    // The proof is the verification further down.
    if (!std::equal(key.keyId.begin(), key.keyId.end(),
                    reinterpret_cast<const uint8_t *>(sig->constData()) + 2))
        return QStringLiteral("mit einem anderen Schlüssel signiert");

    const auto *signature = reinterpret_cast<const uint8_t *>(sig->constData()) + 10;
    QByteArray message = content;
    if (prehashed) {
        // Replaces the message by the 64-byte BLAKE2b hash of the content, made without a key.
        message = QByteArray(crypto_generichash_BYTES_MAX, '\0');
        crypto_generichash(reinterpret_cast<unsigned char *>(message.data()),
                           crypto_generichash_BYTES_MAX,
                           reinterpret_cast<const unsigned char *>(content.constData()),
                           static_cast<unsigned long long>(content.size()), nullptr, 0);
    }
    if (!verifyDetached(signature, message, key))
        return QStringLiteral("Datei passt nicht zur Signatur");

    // The trusted comment is signed together with the file signature.
    const QByteArray signedComment =
        QByteArray(reinterpret_cast<const char *>(signature), crypto_sign_BYTES)
        + lines[2].mid(kTrustedPrefix.size());
    // The second signature covers the 64 raw bytes of the first one followed by the comment
    // without its prefix, so "trusted comment: v2" contributes "v2". A comment taken from another
    // signature therefore fails here.
    if (!verifyDetached(reinterpret_cast<const uint8_t *>(globalSig->constData()), signedComment,
                        key))
        return QStringLiteral("Kommentar der Signatur wurde verändert");
    return {};
}

QString verifyFile(const QString &file, const QString &signatureFile, const QString &publicKey)
{
    const auto key = parsePublicKey(publicKey.trimmed());
    if (!key)
        return QStringLiteral("kein gültiger öffentlicher Schlüssel eingestellt");
    // At most 4096 bytes of this file are read below, whatever its size.
    QFile sig(signatureFile);
    if (!sig.open(QIODevice::ReadOnly))
        return QStringLiteral("keine Signatur vorhanden");
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("Datei nicht lesbar");
    // Program files are a few megabytes: read whole.
    return verifySignature(f.readAll(), sig.read(4096), *key);
}

} // namespace kiva
