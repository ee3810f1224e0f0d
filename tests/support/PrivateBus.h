#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace kiva::test {

// A session bus of the test's own: a dbus-daemon started here, listening in
// a private directory, and ended with this object (by its own process).
// Given a configuration file, the daemon runs the bus that file describes.
// The services it starts on demand see the environment given (a home of the
// test's own, say), or the test's own environment.
class PrivateBus {
public:
    explicit PrivateBus(const QString &configFile = {},
                        const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());
    ~PrivateBus();
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    // Empty when the daemon did not come up.
    QString address() const { return address_; }
    QString error() const { return error_; }

private:
    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
    QString error_;
};

} // namespace kiva::test
