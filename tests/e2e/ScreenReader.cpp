/*
 * Speaks to programs over two D-Bus connections with blocking calls. The constructor uses the
 * session bus to learn the accessibility bus's address and to switch accessibility on; everything
 * after that goes through call() on the accessibility bus. A search starts from application(), and
 * find() walks down from there with children(), role() and name(), each of them a round trip.
 * Failed calls come back as empty values or false, so callers poll until the expected value shows.
 */
#include "ScreenReader.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QSet>

namespace kiva::e2e {

namespace {

const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString kRegistry = QStringLiteral("org.a11y.atspi.Registry");
const QString kRoot = QStringLiteral("/org/a11y/atspi/accessible/root");
constexpr int kCallMs = 10000;
// The state bit of a checked control (ATSPI_STATE_CHECKED).
constexpr int kStateChecked = 4;

// Unpacks an array of (bus name, object path) pairs; an error, a timeout or a reply without
// arguments gives an empty list.
std::vector<Accessible> objectList(const QDBusMessage &reply)
{
    std::vector<Accessible> out;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return out;
    // Must be const: that selects the overloads of beginStructure() and endStructure() that read,
    // where the others write a message.
    const QDBusArgument arg = reply.arguments().at(0).value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) {
        QString bus;
        QDBusObjectPath path;
        arg.beginStructure();
        arg >> bus >> path;
        arg.endStructure();
        out.push_back({bus, path.path()});
    }
    arg.endArray();
    return out;
}

QString firstString(const QDBusMessage &reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().at(0).toString();
}

} // namespace

ScreenReader::ScreenReader(const QString &sessionBus)
{
    // Qt keeps connections by name for the whole process and hands out the existing one for a name
    // in use, so each reader numbers its own: the first gets "screen-reader-session-1" and
    // "screen-reader-1".
    static int count = 0;
    const QString id = QString::number(++count);
    sessionName_ = QStringLiteral("screen-reader-session-") + id;
    QDBusConnection session = QDBusConnection::connectToBus(sessionBus, sessionName_);
    if (!session.isConnected()) {
        error_ = QStringLiteral("no session bus at ") + sessionBus;
        return;
    }
    // Started on demand by the session bus, as on a desktop.
    QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                      QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    // An error or a timeout also ends up as an empty address here.
    const QString address = firstString(session.call(ask, QDBus::Block, kCallMs));
    if (address.isEmpty()) {
        error_ = QStringLiteral("the bus launcher gave no accessibility bus");
        return;
    }
    // What a screen reader does when it starts: programs switch their
    // bridges on when they see it.
    QDBusMessage on = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                     QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("Set"));
    // Set takes its value as a D-Bus variant; without the QDBusVariant the bool would be sent as a
    // plain boolean and the signature would not match.
    on << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled") << QVariant::fromValue(QDBusVariant(true));
    if (session.call(on, QDBus::Block, kCallMs).type() != QDBusMessage::ReplyMessage) {
        error_ = QStringLiteral("accessibility could not be switched on");
        return;
    }
    // Named only once the session bus has done its part, so an empty busName_ tells the destructor
    // that there is no second connection to close.
    busName_ = QStringLiteral("screen-reader-") + id;
    bus_ = QDBusConnection::connectToBus(address, busName_);
    if (!bus_->isConnected())
        error_ = QStringLiteral("no accessibility bus at ") + address;
}

ScreenReader::~ScreenReader()
{
    // The handle goes first, because Qt keeps a connection open as long as a QDBusConnection
    // object still refers to it.
    bus_.reset();
    if (!busName_.isEmpty())
        QDBusConnection::disconnectFromBus(busName_);
    QDBusConnection::disconnectFromBus(sessionName_);
}

QDBusMessage ScreenReader::call(const Accessible &a, const QString &interface, const QString &method,
                                const QVariantList &args)
{
    // A default message has the type InvalidMessage, which the callers' checks for ReplyMessage
    // treat like any failed call.
    if (!bus_)
        return {};
    QDBusMessage m = QDBusMessage::createMethodCall(a.bus, a.path, interface, method);
    m.setArguments(args);
    return bus_->call(m, QDBus::Block, kCallMs);
}

QVariant ScreenReader::property(const Accessible &a, const QString &interface, const QString &name)
{
    const QDBusMessage reply =
        call(a, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"), {interface, name});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // Get wraps the value in a variant, which is taken off here.
    return reply.arguments().at(0).value<QDBusVariant>().variant();
}

std::optional<Accessible> ScreenReader::application(const QString &appName)
{
    for (const Accessible &app : children({kRegistry, kRoot}))
        if (name(app) == appName)
            return app;
    return std::nullopt;
}

std::optional<Accessible> ScreenReader::find(const Accessible &root, const QString &wantedRole,
                                             const QString &wantedName)
{
    // Keyed by bus and path together, since a path is unique only within one program. The set ends
    // cycles and keeps an object reachable twice from being searched twice.
    QSet<QString> seen;
    std::function<std::optional<Accessible>(const Accessible &, int)> walk =
        [&](const Accessible &a, int depth) -> std::optional<Accessible> {
        // Root has depth 0 and is itself tested; objects at depth 40 are still looked at, those at
        // 41 are not.
        if (depth > 40 || seen.contains(a.bus + a.path))
            return std::nullopt;
        seen.insert(a.bus + a.path);
        // The name is asked for only when the role fits, which saves a call for most mismatches.
        if (role(a) == wantedRole && name(a) == wantedName)
            return a;
        for (const Accessible &child : children(a))
            if (std::optional<Accessible> found = walk(child, depth + 1))
                return found;
        return std::nullopt;
    };
    return walk(root, 0);
}

std::vector<Accessible> ScreenReader::children(const Accessible &a)
{
    return objectList(call(a, kAccessible, QStringLiteral("GetChildren")));
}

QString ScreenReader::role(const Accessible &a)
{
    return firstString(call(a, kAccessible, QStringLiteral("GetRoleName")));
}

QString ScreenReader::name(const Accessible &a)
{
    return property(a, kAccessible, QStringLiteral("Name")).toString();
}

QString ScreenReader::description(const Accessible &a)
{
    return property(a, kAccessible, QStringLiteral("Description")).toString();
}

QString ScreenReader::text(const Accessible &a)
{
    // From offset 0 to -1, which stands for the end of the text.
    return firstString(call(a, QStringLiteral("org.a11y.atspi.Text"), QStringLiteral("GetText"), {0, -1}));
}

bool ScreenReader::checked(const Accessible &a)
{
    const QDBusMessage reply = call(a, kAccessible, QStringLiteral("GetState"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    QList<uint> words;
    reply.arguments().at(0).value<QDBusArgument>() >> words;
    // The states come as 32-bit words, and bit 4 lies in the first: a word of 18 has it (18 & 16 =
    // 16), a word of 2 does not. An unreadable state counts as unchecked.
    return !words.isEmpty() && (words.first() & (1u << kStateChecked)) != 0;
}

QStringList ScreenReader::actions(const Accessible &a)
{
    QStringList names;
    const QDBusMessage reply = call(a, QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("GetActions"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return names;
    const QDBusArgument arg = reply.arguments().at(0).value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) {
        QString actionName, description, keys;
        arg.beginStructure();
        // All three strings are read to get through the structure, though only the name is kept.
        // The order stays as received, because act() uses the position as the action's index.
        arg >> actionName >> description >> keys;
        arg.endStructure();
        names << actionName;
    }
    arg.endArray();
    return names;
}

bool ScreenReader::act(const Accessible &a, const QString &action)
{
    const qsizetype index = actions(a).indexOf(action);
    if (index < 0)
        return false;
    // DoAction takes the position as a 32-bit integer, hence the cast from qsizetype. With the
    // actions "Press" and "Toggle", asking for "Toggle" sends 1.
    const QDBusMessage reply =
        call(a, QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("DoAction"), {int(index)});
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
           && reply.arguments().at(0).toBool();
}

bool ScreenReader::setText(const Accessible &a, const QString &newText)
{
    const QDBusMessage reply =
        call(a, QStringLiteral("org.a11y.atspi.EditableText"), QStringLiteral("SetTextContents"), {newText});
    // True means that the call was answered; reading text() back shows whether the field holds the
    // new contents.
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace kiva::e2e
