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

// A .minisig file is a few hundred bytes; nothing longer is read or fetched.
inline constexpr qint64 kMaxSignatureBytes = 4 * 1024;

// The names of a release's files on the update server, as their signatures
// name them.
inline const QString kReleasePlayer = QStringLiteral("KivaMP3Player");
inline const QString kReleaseUpdater = QStringLiteral("KivaMP3Update");
inline const QString kReleaseVersions = QStringLiteral("Versions.txt");

// The trusted comment tools/sign-release gives a release file: its name on
// the server and, for a program file, the version it was published as
// ("file:KivaMP3Player version:0.153"; "file:Versions.txt"). A signature
// counts only for the file and version its comment names, so a signed file
// cannot be served in place of another one or of a newer version.
QByteArray releaseComment(const QString &serverName, const QString &version = {});

// Checks a detached minisign signature (the text of a .minisig file) of
// `content`: the Ed25519 signature of its BLAKE2b-512 hash made by `key`,
// and the signature over the trusted comment, which must be
// `expectedComment`. Empty when valid, otherwise why not (German, for the
// log). The legacy form, which signs the file itself and so needs it whole
// in memory, is refused.
QString verifySignature(const QByteArray &content, const QByteArray &signatureText,
                        const PublicKey &key, const QByteArray &expectedComment);

// The same for a file, read in pieces, and its signature file.
QString verifyFile(const QString &file, const QString &signatureFile, const PublicKey &key,
                   const QByteArray &expectedComment);

// Where a file's signature is kept and fetched from: beside it, with
// ".minisig" appended.
inline QString signatureOf(const QString &fileOrUrl)
{
    return fileOrUrl + QStringLiteral(".minisig");
}

} // namespace kiva
