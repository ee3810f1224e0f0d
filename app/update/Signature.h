#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace kiva {

// A minisign public key: the one base64 line `minisign -P` takes ("RW...").
struct PublicKey {
    std::array<uint8_t, 8> keyId{};
    std::array<uint8_t, 32> key{};
};

std::optional<PublicKey> parsePublicKey(const QString &base64Line);

// Checks a detached minisign signature (the text of a .minisig file) of
// `content`: the Ed25519 signature of the file, or of its BLAKE2b-512 hash
// in the prehashed form, made by `key`, and the signature over the trusted
// comment. Empty when valid, otherwise why not (German, for the log).
QString verifySignature(const QByteArray &content, const QByteArray &signatureText,
                        const PublicKey &key);

// The same for a file and its signature file, with the key as text.
QString verifyFile(const QString &file, const QString &signatureFile,
                   const QString &publicKey);

// Where a program file's signature is kept and fetched from: beside it,
// with ".minisig" appended.
inline QString signatureOf(const QString &fileOrUrl)
{
    return fileOrUrl + QStringLiteral(".minisig");
}

} // namespace kiva
