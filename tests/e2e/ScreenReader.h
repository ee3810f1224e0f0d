#pragma once

// A client of the accessibility bus (AT-SPI) as a screen reader is one: it
// asks the session's bus launcher for the accessibility bus, switches
// accessibility on, and then reads and acts on the controls the programs
// publish there, by role and name, through D-Bus alone.

#include <QDBusConnection>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace kiva::e2e {

// One accessible object: the bus name of its program and its object path.
struct Accessible {
    QString bus;
    QString path;
};

class ScreenReader {
public:
    // sessionBus: the address of the session bus that runs the launcher.
    explicit ScreenReader(const QString &sessionBus);
    ~ScreenReader();
    ScreenReader(const ScreenReader &) = delete;
    ScreenReader &operator=(const ScreenReader &) = delete;

    // Empty once the accessibility bus is reached; otherwise why not.
    QString error() const { return error_; }

    // The application of that name among those the registry lists.
    std::optional<Accessible> application(const QString &name);
    // The first object below root (depth first) of that role and name.
    std::optional<Accessible> find(const Accessible &root, const QString &role, const QString &name);

    std::vector<Accessible> children(const Accessible &a);
    QString role(const Accessible &a);
    QString name(const Accessible &a);
    QString description(const Accessible &a);
    // What a text field holds (the text interface).
    QString text(const Accessible &a);
    bool checked(const Accessible &a);
    QStringList actions(const Accessible &a);
    // Runs the action of that name; false when there is none or it failed.
    bool act(const Accessible &a, const QString &action);
    // Replaces what an editable text holds.
    bool setText(const Accessible &a, const QString &text);

private:
    QDBusMessage call(const Accessible &a, const QString &interface, const QString &method,
                      const QVariantList &args = {});
    QVariant property(const Accessible &a, const QString &interface, const QString &name);

    QString sessionName_;
    QString busName_;
    std::optional<QDBusConnection> bus_;
    QString error_;
};

} // namespace kiva::e2e
