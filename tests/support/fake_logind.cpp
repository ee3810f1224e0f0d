// A stand-in for logind on a test's private system bus: owns
// org.freedesktop.login1, appends every call it receives to a record file as
// "interface.member(arguments)", and answers PowerOff as told:
//   fake_logind RECORD answers|refuses|silent
// Prints "ready" once it owns the name.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFile>
#include <QStringList>

#include <cstdio>

namespace {

class Login1 : public QDBusVirtualObject {
public:
    Login1(QString record, QString mode) : record_(std::move(record)), mode_(std::move(mode)) {}

    QString introspect(const QString &) const override { return {}; }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        QStringList args;
        for (const QVariant &a : message.arguments())
            args << (a.typeId() == QMetaType::Bool ? (a.toBool() ? QStringLiteral("true") : QStringLiteral("false"))
                                                   : a.toString());
        QFile f(record_);
        if (f.open(QIODevice::Append)) {
            f.write((message.interface() + QLatin1Char('.') + message.member() + QLatin1Char('(')
                     + args.join(QLatin1Char(',')) + QStringLiteral(")\n"))
                        .toUtf8());
            f.close();
        }
        if (mode_ == QLatin1String("answers"))
            connection.send(message.createReply());
        else if (mode_ == QLatin1String("refuses"))
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                                                     QStringLiteral("Permission denied")));
        return true;
    }

private:
    QString record_;
    QString mode_;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // Only ever on a bus the test names: never on the machine's own.
    if (args.size() != 3 || qEnvironmentVariableIsEmpty("DBUS_SYSTEM_BUS_ADDRESS")) {
        std::fputs("usage: fake_logind RECORD answers|refuses|silent (with DBUS_SYSTEM_BUS_ADDRESS)\n", stderr);
        return 2;
    }
    Login1 login1(args[1], args[2]);
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()
        || !bus.registerVirtualObject(QStringLiteral("/org/freedesktop/login1"), &login1,
                                      QDBusConnection::SubPath)
        || !bus.registerService(QStringLiteral("org.freedesktop.login1"))) {
        std::fputs("fake_logind: cannot own org.freedesktop.login1\n", stderr);
        return 1;
    }
    std::puts("ready");
    std::fflush(stdout);
    return app.exec();
}
