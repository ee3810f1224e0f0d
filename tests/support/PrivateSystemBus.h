#pragma once

// A system bus of the test's own, so that a program asked to switch the
// machine off reaches nothing real: dbus-daemon with a configuration of its
// own on a socket in a private directory, optionally a stand-in for logind
// that records every call, and a directory holding a systemctl that records
// its arguments, to be put first on PATH. Every process is this object's own
// and ended by it, by its own pid.

#include "PrivateBus.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>

namespace kiva::test {

class PrivateSystemBus {
public:
    // dir: an existing private directory for the socket, configuration and
    // records. fakeLogind: the stand-in's program.
    PrivateSystemBus(const QString &dir, QString fakeLogind);
    ~PrivateSystemBus();
    PrivateSystemBus(const PrivateSystemBus &) = delete;
    PrivateSystemBus &operator=(const PrivateSystemBus &) = delete;

    // Empty when the bus came up; otherwise what did not.
    QString error() const { return error_; }
    QString address() const { return address_; }

    // How the stand-in answers PowerOff: it switches off, it refuses, or it
    // never answers.
    enum class Logind { Answers, Refuses, Silent };
    bool startLogind(Logind how);
    // Every call the stand-in received, as "interface.member(arguments)".
    QStringList logindCalls() const;
    // While held, the stand-in keeps its answers until released.
    void holdLogind();
    void releaseLogind();

    // Every run of the recording systemctl, as its arguments. While held, a
    // run does not end until released. It ends with exit code 0 unless told
    // to fail.
    QStringList systemctlCalls() const;
    void holdSystemctl();
    void releaseSystemctl();
    // From now on every run fails, as systemctl does when it may not switch
    // the machine off: exit code 1 and a line on its error output.
    void failSystemctl();

    // base, with the system bus pointing here and the recording systemctl
    // first on PATH.
    QProcessEnvironment environment(QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const;

private:
    QString dir_;
    QString fakeLogind_;
    QString address_;
    QString error_;
    std::unique_ptr<PrivateBus> bus_;
    std::unique_ptr<QProcess> logind_;
};

} // namespace kiva::test
