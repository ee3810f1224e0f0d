/*
 * Checks that a file is accepted only with its unchanged signature and the matching public key.
 * The verify functions return an empty text for a valid signature and a reason otherwise, so the
 * tests compare with an empty text. Signatures come from the test kit's signers or, for the older
 * form, from the minisign program run by legacySignature(); flipLine() damages one line of a good
 * signature.
 */
#include "update/Signature.h"

#include "TempDir.h"
#include "UpdateTestKit.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace kiva;
using kiva::test::testSigner;

namespace {

// Replaces one base64 line of a .minisig text (0 to 3) by the same bytes
// with the last decoded byte flipped.
QByteArray flipLine(const QByteArray &sig, int line)
{
    QList<QByteArray> lines = sig.split('\n');
    if (line == 2) {
        lines[2] += "x";
    } else {
        QByteArray raw = QByteArray::fromBase64(lines[line]);
        raw[raw.size() - 1] = char(raw[raw.size() - 1] ^ 1);
        lines[line] = raw.toBase64();
    }
    return lines.join('\n');
}

// A legacy signature (the file itself signed, not its hash) from minisign -l.
QByteArray legacySignature(const test::TempDir &dir, const QByteArray &content)
{
    const QString key = dir.file(QStringLiteral("legacy.key"));
    QProcess g;
    g.setStandardInputFile(QProcess::nullDevice());
    // -W makes a key without a password, and with the null device as input minisign cannot wait
    // for an answer. The public key stays in dir as legacy.pub, where the test reads it.
    g.start(QStringLiteral("minisign"), {QStringLiteral("-G"), QStringLiteral("-W"), QStringLiteral("-p"),
                                         dir.file(QStringLiteral("legacy.pub")), QStringLiteral("-s"), key});
    g.waitForFinished();
    const QString file = dir.write(QStringLiteral("legacy.bin"), content);
    QProcess s;
    s.setStandardInputFile(QProcess::nullDevice());
    s.start(QStringLiteral("minisign"),
            {QStringLiteral("-S"), QStringLiteral("-l"), QStringLiteral("-s"), key, QStringLiteral("-m"), file});
    s.waitForFinished();
    return test::readBytes(file + QStringLiteral(".minisig"));
}

} // namespace

TEST(Signature, AcceptsOnlyTheSignedFileWithItsKey)
{
    const QByteArray content = "#!/bin/sh\necho new player\n";
    const QByteArray sig = testSigner().sign(content);
    const auto key = parsePublicKey(testSigner().publicKey());
    ASSERT_TRUE(key);
    test::Signer other;
    const auto otherKey = parsePublicKey(other.publicKey());
    ASSERT_TRUE(otherKey);

    // Key and signature are mismatched both ways round: the first signer's signature with the
    // other key, and the other signer's with the first key. The key pointers lead into the
    // optionals above, which must outlive the table.
    const struct {
        const char *name;
        QByteArray content;
        QByteArray sig;
        const PublicKey *key;
        bool valid;
    } cases[] = {
        {"signed", content, sig, &*key, true},
        {"CR LF line ends", content, QByteArray(sig).replace("\n", "\r\n"), &*key, true},
        {"tampered file", content + "rm -rf ~\n", sig, &*key, false},
        {"other key", content, sig, &*otherKey, false},
        {"signed by the other key", content, other.sign(content), &*key, false},
        {"file signature changed", content, flipLine(sig, 1), &*key, false},
        {"trusted comment changed", content, flipLine(sig, 2), &*key, false},
        {"comment signature changed", content, flipLine(sig, 3), &*key, false},
        {"not a signature", content, "<html>404</html>\n", &*key, false},
        {"empty", content, "", &*key, false},
    };
    for (const auto &c : cases) {
        const QString why = verifySignature(c.content, c.sig, *c.key);
        EXPECT_EQ(why.isEmpty(), c.valid) << c.name << ": " << why.toStdString();
    }
}

TEST(Signature, AcceptsTheLegacyForm)
{
    test::TempDir dir;
    const QByteArray content = "legacy";
    const QByteArray sig = legacySignature(dir, content);
    // In base64 "Ed" starts with RW and the "ED" of the prehashed form with RU, so this makes sure
    // that the older form is what gets tested.
    ASSERT_TRUE(sig.split('\n').value(1).startsWith("RW")); // "Ed": not prehashed
    const QList<QByteArray> pub = test::readBytes(dir.file(QStringLiteral("legacy.pub"))).split('\n');
    const auto key = parsePublicKey(QString::fromLatin1(pub.value(1)));
    ASSERT_TRUE(key);
    EXPECT_EQ(verifySignature(content, sig, *key), QString());
    EXPECT_NE(verifySignature(content + "!", sig, *key), QString());
}

TEST(Signature, PublicKeyText)
{
    EXPECT_TRUE(parsePublicKey(testSigner().publicKey()));
    const QString valid = testSigner().publicKey();
    // Cutting 4 base64 characters takes away 3 whole bytes, so that text still decodes and only
    // its length gives it away.
    for (const QString &bad : {QString(), QStringLiteral("RWxyz"), valid.left(valid.size() - 4),
                               QStringLiteral("untrusted comment: minisign public key")})
        EXPECT_FALSE(parsePublicKey(bad)) << bad.toStdString();
}

TEST(Signature, FileCheckNeedsFileSignatureAndKey)
{
    test::TempDir dir;
    const QByteArray content = "program";
    const QString file = dir.write(QStringLiteral("p"), content);
    const QString key = testSigner().publicKey();
    // signatureOf() is called anew each time, so the same expression fails here and passes once
    // p.minisig lies beside the file.
    EXPECT_NE(verifyFile(file, signatureOf(file), key), QString()); // no signature yet
    dir.write(QStringLiteral("p.minisig"), testSigner().sign(content));
    EXPECT_EQ(verifyFile(file, signatureOf(file), key), QString());
    EXPECT_NE(verifyFile(file, signatureOf(file), QString()), QString());
    EXPECT_NE(verifyFile(dir.file(QStringLiteral("missing")), signatureOf(file), key), QString());
}
