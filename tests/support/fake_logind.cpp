// A stand-in for logind on a test's private system bus: owns
// org.freedesktop.login1, appends every call it receives to a record file as
// "interface.member(arguments)", and answers PowerOff as told:
//   fake_logind RECORD answers|refuses|silent [HOLD]
// While the file HOLD exists, answers are held back and sent once it is
// removed. A call of org.kivamp3player.Test.Sync is answered at once and not
// recorded: its answer comes after every answer to the caller's earlier calls.
// Prints "ready" once it owns the name.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFile>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <mutex>
#include <vector>

namespace {

class Login1 : public QDBusVirtualObject {
public:
    Login1(QString record, QString mode, QString hold)
        : record_(std::move(record)), mode_(std::move(mode)), hold_(std::move(hold))
    {
        // Looks for the hold's end all the time: messages may be handled on
        // another thread than this one.
        QObject::connect(&release_, &QTimer::timeout, [this] { sendHeld(); });
        release_.start(20);
    }

    QString introspect(const QString &) const override { return {}; }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.interface() == QLatin1String("org.kivamp3player.Test")
            && message.member() == QLatin1String("Sync")) {
            // Behind the answers held back for the caller, never before them.
            const std::lock_guard<std::mutex> lock(mutex_);
            if (held_.empty())
                connection.send(message.createReply());
            else
                held_.push_back({message.createReply(), connection});
            return true;
        }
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
        QDBusMessage answer;
        if (mode_ == QLatin1String("answers"))
            answer = message.createReply();
        else if (mode_ == QLatin1String("refuses"))
            answer = message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                                              QStringLiteral("Permission denied"));
        else
            return true;
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!hold_.isEmpty() && QFile::exists(hold_)) {
            held_.push_back({answer, connection});
        } else if (!held_.empty()) {
            held_.push_back({answer, connection}); // after the ones released on the next look
        } else {
            connection.send(answer);
        }
        return true;
    }

private:
    struct Held {
        QDBusMessage answer;
        QDBusConnection connection;
    };

    void sendHeld()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (held_.empty() || QFile::exists(hold_))
            return;
        for (const Held &h : held_)
            h.connection.send(h.answer);
        held_.clear();
    }

    QString record_;
    QString mode_;
    QString hold_;
    QTimer release_;
    std::mutex mutex_;
    std::vector<Held> held_;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // Only ever on a bus the test names: never on the machine's own.
    if (args.size() < 3 || args.size() > 4 || qEnvironmentVariableIsEmpty("DBUS_SYSTEM_BUS_ADDRESS")) {
        std::fputs("usage: fake_logind RECORD answers|refuses|silent [HOLD] (with DBUS_SYSTEM_BUS_ADDRESS)\n",
                   stderr);
        return 2;
    }
    Login1 login1(args[1], args[2], args.value(3));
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
