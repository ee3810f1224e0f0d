/*
 * Checks minisign signatures of released files against a public key and an expected trusted
 * comment, which ties a signature to a file name and, for the programs, a version. verifySignature
 * takes contents in memory and verifyFile takes paths; both answer with an empty text when the
 * signature holds and with the reason otherwise. Most signatures come from testSigner(), whose
 * public key the tests parse; the legacy form is made by running minisign directly. The last test
 * runs the release script and feeds its results back into the check.
 */
#include "update/Signature.h"

#include "TempDir.h"
#include "UpdateTestKit.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

using namespace kiva;
using kiva::test::testSigner;

namespace {

// Expected by most checks here; it has the form that releaseComment() gives for the player at
// version 0.153.
const QByteArray kComment = "file:KivaMP3Player version:0.153";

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

// A signature with its trusted comment line replaced, the rest kept.
QByteArray withComment(const QByteArray &sig, const QByteArray &comment)
{
    // The last line still signs the former comment, so the result reads as wanted but does not
    // verify.
    QList<QByteArray> lines = sig.split('\n');
    lines[2] = "trusted comment: " + comment;
    return lines.join('\n');
}

// A legacy signature (the file itself signed, not its hash) from minisign -l.
QByteArray legacySignature(const test::TempDir &dir, const QByteArray &content, PublicKey &key)
{
    // Makes a key pair of its own and hands the public half back through key, so a refusal cannot
    // be due to a foreign key. -W leaves out the password, and the null device keeps minisign from
    // waiting for input.
    const QString keyFile = dir.file(QStringLiteral("legacy.key"));
    QProcess g;
    g.setStandardInputFile(QProcess::nullDevice());
    g.start(QStringLiteral("minisign"), {QStringLiteral("-G"), QStringLiteral("-W"), QStringLiteral("-p"),
                                         dir.file(QStringLiteral("legacy.pub")), QStringLiteral("-s"), keyFile});
    g.waitForFinished();
    const QString file = dir.write(QStringLiteral("legacy.bin"), content);
    QProcess s;
    s.setStandardInputFile(QProcess::nullDevice());
    s.start(QStringLiteral("minisign"), {QStringLiteral("-S"), QStringLiteral("-l"), QStringLiteral("-s"), keyFile,
                                         QStringLiteral("-m"), file, QStringLiteral("-t"), QString::fromLatin1(kComment)});
    s.waitForFinished();
    const QList<QByteArray> pub = test::readBytes(dir.file(QStringLiteral("legacy.pub"))).split('\n');
    // The key is the second line of the .pub file, below a comment. If minisign wrote no file,
    // value(1) is empty and key becomes a default PublicKey.
    key = parsePublicKey(QString::fromLatin1(pub.value(1))).value_or(PublicKey{});
    return test::readBytes(file + QStringLiteral(".minisig"));
}

} // namespace

TEST(Signature, AcceptsOnlyTheSignedFileWithItsKeyNameAndVersion)
{
    const QByteArray content = "#!/bin/sh\necho new player\n";
    const QByteArray sig = testSigner().sign(content, kComment);
    const auto key = parsePublicKey(testSigner().publicKey());
    ASSERT_TRUE(key);
    // A second key pair, so that a mismatch can be tried from both sides: the wrong key for the
    // signature and the wrong signature for the key.
    test::Signer other;
    const auto otherKey = parsePublicKey(other.publicKey());
    ASSERT_TRUE(otherKey);

    // The last signature line covers the file signature together with the trusted comment, so a
    // changed file signature is already reported as a changed comment. A tampered file leaves
    // those lines intact and fails on its content. In the swapped row the comment equals the
    // expected one and the file signature is right, so the comment signature alone gives it away.
    const struct {
        const char *name;
        QByteArray content;
        QByteArray sig;
        const PublicKey *key;
        // Compared in full: a signature for 0.1530 is refused where 0.153 is expected, although
        // the one begins with the other.
        QByteArray expected;
        // Empty where the signature has to be accepted.
        QString why;
    } cases[] = {
        {"signed", content, sig, &*key, kComment, {}},
        {"CR LF line ends", content, QByteArray(sig).replace("\n", "\r\n"), &*key, kComment, {}},
        {"tampered file", content + "rm -rf ~\n", sig, &*key, kComment, QStringLiteral("Datei passt nicht zur Signatur")},
        {"other key", content, sig, &*otherKey, kComment, QStringLiteral("mit einem anderen Schlüssel signiert")},
        {"signed by the other key", content, other.sign(content, kComment), &*key, kComment,
         QStringLiteral("mit einem anderen Schlüssel signiert")},
        {"file signature changed", content, flipLine(sig, 1), &*key, kComment,
         QStringLiteral("Kommentar der Signatur wurde verändert")},
        {"trusted comment changed", content, flipLine(sig, 2), &*key, kComment,
         QStringLiteral("Kommentar der Signatur wurde verändert")},
        {"trusted comment swapped for the expected one", content,
         withComment(testSigner().sign(content, "file:KivaMP3Update version:2"), kComment), &*key, kComment,
         QStringLiteral("Kommentar der Signatur wurde verändert")},
        {"comment signature changed", content, flipLine(sig, 3), &*key, kComment,
         QStringLiteral("Kommentar der Signatur wurde verändert")},
        {"signed for another file", content, testSigner().sign(content, "file:KivaMP3Update version:0.153"), &*key,
         kComment,
         QStringLiteral("Signatur gilt für \"file:KivaMP3Update version:0.153\", erwartet \"file:KivaMP3Player version:0.153\"")},
        {"signed for another version", content, sig, &*key, "file:KivaMP3Player version:0.154",
         QStringLiteral("Signatur gilt für \"file:KivaMP3Player version:0.153\", erwartet \"file:KivaMP3Player version:0.154\"")},
        {"signed for a version the expected one begins", content,
         testSigner().sign(content, "file:KivaMP3Player version:0.1530"), &*key, kComment,
         QStringLiteral("Signatur gilt für \"file:KivaMP3Player version:0.1530\", erwartet \"file:KivaMP3Player version:0.153\"")},
        {"minisign's own comment", content, testSigner().sign(content, "timestamp:1700000000\tfile:KivaMP3Player\thashed"),
         &*key, kComment,
         QStringLiteral("Signatur gilt für \"timestamp:1700000000\tfile:KivaMP3Player\thashed\", "
                        "erwartet \"file:KivaMP3Player version:0.153\"")},
        {"not a signature", content, "<html>404</html>\n", &*key, kComment,
         QStringLiteral("Signaturdatei hat nicht das erwartete Format")},
        {"empty", content, "", &*key, kComment, QStringLiteral("Signaturdatei hat nicht das erwartete Format")},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(verifySignature(c.content, c.sig, *c.key, c.expected), c.why) << c.name;
    }
}

TEST(Signature, RefusesTheLegacyForm)
{
    // The legacy form signs the file itself: checking it would need the
    // whole file in memory.
    test::TempDir dir;
    const QByteArray content = "legacy";
    PublicKey key;
    const QByteArray sig = legacySignature(dir, content, key);
    // Without output from minisign the second line would be empty and the test would stop here,
    // before a refusal for another reason could count.
    ASSERT_TRUE(sig.split('\n').value(1).startsWith("RW")); // "Ed": not prehashed
    EXPECT_EQ(verifySignature(content, sig, key, kComment),
              QStringLiteral("Signatur im alten Verfahren (minisign -l) wird nicht angenommen"));
    const QString file = dir.file(QStringLiteral("legacy.bin"));
    // The path-based check must refuse the form as well; its reason is left open here.
    EXPECT_NE(verifyFile(file, signatureOf(file), key, kComment), QString());
}

TEST(Signature, PublicKeyText)
{
    EXPECT_TRUE(parsePublicKey(testSigner().publicKey()));
    // Cutting four base64 characters takes off three bytes and leaves well-formed base64, so the
    // length of the key has to be checked too. The last text is the comment line of a key file,
    // given in place of the key below it.
    const QString valid = testSigner().publicKey();
    for (const QString &bad : {QString(), QStringLiteral("RWxyz"), valid.left(valid.size() - 4),
                               QStringLiteral("untrusted comment: minisign public key")})
        EXPECT_FALSE(parsePublicKey(bad)) << bad.toStdString();
}

TEST(Signature, ReleaseComments)
{
    EXPECT_EQ(releaseComment(kReleasePlayer, QStringLiteral("0.153")), QByteArray("file:KivaMP3Player version:0.153"));
    EXPECT_EQ(releaseComment(kReleaseUpdater, QStringLiteral("2")), QByteArray("file:KivaMP3Update version:2"));
    // The versions file has no version of its own, so its comment ends after the name.
    EXPECT_EQ(releaseComment(kReleaseVersions), QByteArray("file:Versions.txt"));
}

// A file is checked piece by piece; every byte counts, wherever it lies.
TEST(Signature, FileCheckReadsEveryPiece)
{
    test::TempDir dir;
    const auto key = parsePublicKey(testSigner().publicKey());
    ASSERT_TRUE(key);
    // 196625 bytes: three pieces of 64 KiB and a rest of 17.
    QByteArray content(3 * 64 * 1024 + 17, '\0');
    // 7 * 65536 is a multiple of 256, so i * 7 alone would repeat from piece to piece. i / 251
    // shifts the values by 5 or 6 (modulo 256) at the same place in the next piece, so reading one
    // piece twice in place of another changes the content.
    for (qsizetype i = 0; i < content.size(); ++i)
        content[i] = char(i * 7 + i / 251);
    const QByteArray sig = testSigner().sign(content, kComment);
    const QString file = dir.file(QStringLiteral("p"));
    const QString sigFile = signatureOf(file);
    dir.write(QStringLiteral("p.minisig"), sig);

    // The flips hit offsets 0, 65535, 131072 and 196624: both ends of the file and both sides of a
    // piece border. The cuts leave 196624 and 131089 bytes, so an early end of the file must be
    // noticed too.
    const struct {
        const char *name;
        qsizetype flip; // -1: none
        qsizetype cut;  // bytes taken off the end
        bool valid;
    } cases[] = {
        {"whole", -1, 0, true},
        {"first byte", 0, 0, false},
        {"last byte of a piece", 64 * 1024 - 1, 0, false},
        {"first byte of a piece", 2 * 64 * 1024, 0, false},
        {"last byte", content.size() - 1, 0, false},
        {"one byte short", -1, 1, false},
        {"one piece short", -1, 64 * 1024, false},
    };
    for (const auto &c : cases) {
        QByteArray bytes = content.left(content.size() - c.cut);
        if (c.flip >= 0)
            bytes[c.flip] = char(bytes[c.flip] ^ 0x40);
        // Rewrites just the file; the signature beside it stays the one made for the whole
        // content.
        dir.write(QStringLiteral("p"), bytes);
        EXPECT_EQ(verifyFile(file, sigFile, *key, kComment).isEmpty(), c.valid) << c.name;
    }
}

TEST(Signature, FileCheckNeedsFileAndSignature)
{
    test::TempDir elsewhere;
    test::TempDir dir;
    const QByteArray content = "program";
    const auto key = parsePublicKey(testSigner().publicKey());
    ASSERT_TRUE(key);
    const QString file = dir.write(QStringLiteral("p"), content);
    EXPECT_EQ(verifyFile(file, signatureOf(file), *key, kComment), QStringLiteral("keine Signatur vorhanden"));
    dir.write(QStringLiteral("p.minisig"), testSigner().sign(content, kComment));
    EXPECT_EQ(verifyFile(file, signatureOf(file), *key, kComment), QString());
    // The signature is present this time, so the reason names the file and not the signature.
    EXPECT_EQ(verifyFile(dir.file(QStringLiteral("missing")), signatureOf(file), *key, kComment),
              QStringLiteral("Datei nicht lesbar"));
    // The valid signature stands complete at the front, so the 5000 line feeds behind it are what
    // makes this file unacceptable.
    dir.write(QStringLiteral("big.minisig"), testSigner().sign(content, kComment) + QByteArray(5000, '\n'));
    EXPECT_EQ(verifyFile(file, dir.file(QStringLiteral("big.minisig")), *key, kComment),
              QStringLiteral("Signaturdatei hat nicht das erwartete Format"));

    // A link to the signed file is not the file that would be renamed.
    const QString link = dir.file(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(file, link));
    // The content behind the link and this signature match, so the link itself is what causes the
    // refusal.
    dir.write(QStringLiteral("link.minisig"), testSigner().sign(content, kComment));
    EXPECT_EQ(verifyFile(link, signatureOf(link), *key, kComment),
              QStringLiteral("Datei ist eine symbolische Verknüpfung"));
}

// The publisher's script: it writes the versions file and signs each file
// for its name and version.
TEST(Signature, SignReleaseBindsNamesAndVersions)
{
    const QByteArray player = "player program", updater = "updater program";
    const test::Release r = testSigner().release(QStringLiteral("0.153"), QStringLiteral("2"), player, updater);
    const auto key = parsePublicKey(testSigner().publicKey());
    ASSERT_TRUE(key);
    EXPECT_EQ(r.versions, QByteArray("KivaMP3Player: 0.153\r\nKivaMP3Update: 2\r\n"));
    EXPECT_EQ(r.player, player);
    EXPECT_EQ(r.updater, updater);
    // The comments are written out here instead of being built with releaseComment(), so the names
    // and versions that the script signs are held to fixed texts.
    EXPECT_EQ(verifySignature(r.versions, r.versionsSig, *key, "file:Versions.txt"), QString());
    EXPECT_EQ(verifySignature(player, r.playerSig, *key, "file:KivaMP3Player version:0.153"), QString());
    EXPECT_EQ(verifySignature(updater, r.updaterSig, *key, "file:KivaMP3Update version:2"), QString());

    test::TempDir dir;
    dir.write(QStringLiteral("KivaMP3Player"), player);
    // The path of the secret key file, which the script takes; key above is the parsed public key.
    const QString key_ = testSigner().secretKeyFile();
    // A line break in the version would put "KivaMP3Player: 9" on a line of its own in the
    // versions file, where it would read as a second entry for the player.
    const struct {
        const char *name;
        QStringList args;
    } refused[] = {
        {"updater missing", {key_, dir.path(), QStringLiteral("0.153"), QStringLiteral("2")}},
        {"blank in a version", {key_, dir.path(), QStringLiteral("0.153 beta"), QStringLiteral("2")}},
        {"line break in a version", {key_, dir.path(), QStringLiteral("0.153\nKivaMP3Player: 9"), QStringLiteral("2")}},
        {"empty version", {key_, dir.path(), QString(), QStringLiteral("2")}},
        {"too few arguments", {key_, dir.path(), QStringLiteral("0.153")}},
        {"no key", {dir.file(QStringLiteral("none.key")), dir.path(), QStringLiteral("0.153"), QStringLiteral("2")}},
    };
    for (const auto &c : refused) {
        EXPECT_NE(test::runSignRelease(c.args), QString()) << c.name;
        // The player does exist in this directory, so a signature beside it would mean that the
        // script had begun signing before it refused.
        EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("KivaMP3Player.minisig")))) << c.name;
    }
    dir.write(QStringLiteral("KivaMP3Update"), updater);
    QFile big(dir.file(QStringLiteral("KivaMP3Player")));
    // Both programs are in place now and the arguments are complete, so the size is what remains
    // to be refused: 256 MiB are 268435456 bytes, and the player has one more.
    ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(256 * 1024 * 1024 + 1)); // sparse
    big.close();
    EXPECT_NE(test::runSignRelease({key_, dir.path(), QStringLiteral("0.153"), QStringLiteral("2")}), QString());
    // A refused release must not leave a signed versions file that announces it.
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("Versions.txt.minisig"))));
}
