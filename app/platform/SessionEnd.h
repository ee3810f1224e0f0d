#pragma once

#include <QObject>

namespace kiva::platform {

// The end of the program's session from outside: the desktop session ends,
// or the system asks the program to stop (SIGTERM, SIGHUP, SIGINT), as it
// does when it switches off. Nobody is there to answer a question then.
class SessionEnd : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SessionEnd() override = default;

signals:
    void ending();
};

} // namespace kiva::platform
