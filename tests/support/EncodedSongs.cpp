/*
 * Makes song files by running command-line encoders one after the other with their output
 * discarded; success means a normal exit with code 0 and a file at the asked path.
 */
#include "EncodedSongs.h"

#include <QFile>
#include <QProcess>
#include <QStringList>

namespace kiva::test {

namespace {

bool run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(program, arguments);
    // A program that cannot be started ends up here too, since the wait then returns false; the
    // kill has nothing to do in that case.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(5000);
        return false;
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool tone(const QString &path, double seconds, int rate)
{
    return run(QStringLiteral("sox"), {"-n", "-r", QString::number(rate), "-c", "2", "-b", "16", path, "synth",
                                       QString::number(seconds), "sine", "440", "vol", "0.5"});
}

} // namespace

bool encodeSong(const QString &path, double seconds, int rate)
{
    if (!path.endsWith(QLatin1String(".opus"), Qt::CaseInsensitive))
        return tone(path, seconds, rate) && QFile::exists(path);
    // Opus takes two steps: song.opus is encoded from song.opus.wav, which is removed whether or
    // not the encoder succeeded.
    const QString wav = path + QStringLiteral(".wav");
    const bool made = tone(wav, seconds, rate) && run(QStringLiteral("opusenc"), {"--quiet", wav, path});
    QFile::remove(wav);
    return made && QFile::exists(path);
}

} // namespace kiva::test
