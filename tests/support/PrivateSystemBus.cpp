#include "PrivateSystemBus.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

namespace kiva::test {

namespace {

// A file that cannot be opened counts as no calls yet. The text "a\nb\n" splits into "a", "b" and
// an empty string, which is dropped.
QStringList recordedLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    lines.removeAll(QString());
    return lines;
}

bool writeFile(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions = {})
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return false;
    f.close();
    // Empty permissions leave the mode the file was created with; only the script asks for an
    // execute bit.
    return permissions == QFileDevice::Permissions() || f.setPermissions(permissions);
}

// Accepts null, as when startLogind was never called, and leaves the pointer null.
void stop(std::unique_ptr<QProcess> &p)
{
    if (!p)
        return;
    if (p->state() != QProcess::NotRunning) {
        p->terminate();
        if (!p->waitForFinished(5000)) {
            p->kill();
            p->waitForFinished(5000);
        }
    }
    p.reset();
}

// Waits for a line on the process's standard output.
QByteArray firstLine(QProcess &p, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    if (!p.waitForStarted(timeoutMs))
        return {};
    // The timer started before the wait for the start, so both waits share timeoutMs. A line
    // written just before the process exited is still returned below.
    while (!p.canReadLine() && p.state() == QProcess::Running && t.elapsed() < timeoutMs)
        p.waitForReadyRead(50);
    return p.canReadLine() ? p.readLine().trimmed() : QByteArray();
}

} // namespace

PrivateSystemBus::PrivateSystemBus(const QString &dir, QString fakeLogind)
    : dir_(dir), fakeLogind_(std::move(fakeLogind))
{
    const QString socket = dir_ + QStringLiteral("/system_bus_socket");
    const QByteArray config =
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig>\n"
        "  <listen>unix:path=" + QFile::encodeName(socket) + "</listen>\n"
        "  <auth>EXTERNAL</auth>\n"
        "  <policy context=\"default\">\n"
        "    <allow user=\"*\"/>\n"
        "    <allow own=\"*\"/>\n"
        "    <allow send_destination=\"*\"/>\n"
        "    <allow receive_sender=\"*\"/>\n"
        "  </policy>\n"
        "</busconfig>\n";
    const QString bin = dir_ + QStringLiteral("/bin");
    const QByteArray calls = QFile::encodeName(dir_ + QStringLiteral("/systemctl.calls"));
    const QByteArray hold = QFile::encodeName(dir_ + QStringLiteral("/systemctl.hold"));
    const QByteArray fail = QFile::encodeName(dir_ + QStringLiteral("/systemctl.fail"));
    // The run is recorded before it waits, so a held run already shows in systemctlCalls(). The
    // fail file is looked at after the hold, so failSystemctl() also affects a run that is being
    // held.
    const QByteArray systemctl = "#!/bin/sh\n"
                                 "echo \"$*\" >> '" + calls + "'\n"
                                 "while [ -e '" + hold + "' ]; do sleep 0.05; done\n"
                                 "if [ -e '" + fail + "' ]; then\n"
                                 "  echo 'Call to PowerOff failed: Access denied' >&2\n"
                                 "  exit 1\n"
                                 "fi\n";
    if (!writeFile(dir_ + QStringLiteral("/bus.conf"), config) || !QDir().mkpath(bin)
        || !writeFile(bin + QStringLiteral("/systemctl"), systemctl,
                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        error_ = QStringLiteral("cannot write into ") + dir_;
        return;
    }

    bus_ = std::make_unique<PrivateBus>(dir_ + QStringLiteral("/bus.conf"));
    address_ = bus_->address();
    // The address is compared by its start only, because the daemon adds its guid after the socket
    // path.
    if (!bus_->error().isEmpty())
        error_ = bus_->error();
    else if (!address_.startsWith(QLatin1String("unix:path=") + socket))
        error_ = QStringLiteral("dbus-daemon listens elsewhere (\"") + address_ + QStringLiteral("\")");
}

PrivateSystemBus::~PrivateSystemBus()
{
    releaseSystemctl();
    releaseLogind();
    stop(logind_);
    bus_.reset();
}

bool PrivateSystemBus::startLogind(Logind how)
{
    const char *mode = how == Logind::Answers ? "answers" : how == Logind::Refuses ? "refuses" : "silent";
    // On a second call this destroys the earlier QProcess, which kills its program; the record
    // file is kept and grows.
    logind_ = std::make_unique<QProcess>();
    logind_->setProcessEnvironment(environment());
    logind_->setStandardInputFile(QProcess::nullDevice());
    logind_->setStandardErrorFile(dir_ + QStringLiteral("/logind.log"));
    logind_->start(fakeLogind_, {dir_ + QStringLiteral("/logind.calls"), QLatin1String(mode),
                                 dir_ + QStringLiteral("/logind.hold")});
    return firstLine(*logind_, 10000) == "ready";
}

QStringList PrivateSystemBus::logindCalls() const
{
    return recordedLines(dir_ + QStringLiteral("/logind.calls"));
}

QStringList PrivateSystemBus::systemctlCalls() const
{
    return recordedLines(dir_ + QStringLiteral("/systemctl.calls"));
}

void PrivateSystemBus::holdLogind()
{
    writeFile(dir_ + QStringLiteral("/logind.hold"), {});
}

void PrivateSystemBus::releaseLogind()
{
    QFile::remove(dir_ + QStringLiteral("/logind.hold"));
}

void PrivateSystemBus::holdSystemctl()
{
    writeFile(dir_ + QStringLiteral("/systemctl.hold"), {});
}

void PrivateSystemBus::releaseSystemctl()
{
    QFile::remove(dir_ + QStringLiteral("/systemctl.hold"));
}

void PrivateSystemBus::failSystemctl()
{
    // Nothing here removes this file again, so the failure cannot be switched off.
    writeFile(dir_ + QStringLiteral("/systemctl.fail"), {});
}

QProcessEnvironment PrivateSystemBus::environment(QProcessEnvironment base) const
{
    base.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), address_);
    const QString path = base.value(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    // A PATH of "/usr/bin" becomes "<dir>/bin:/usr/bin". The rest has to stay, as the script finds
    // its sleep there.
    base.insert(QStringLiteral("PATH"), dir_ + QStringLiteral("/bin:") + path);
    // Leak reports of the system's bus library at exit are not ours.
    base.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    return base;
}

} // namespace kiva::test
