#pragma once

#include "SessionEnd.h"

class QSocketNotifier;

namespace kiva::platform {

// The real ends of a session: SIGTERM, SIGHUP and SIGINT, brought into the
// event loop through a pipe (the handler only writes a byte), and Qt's
// session manager asking the program to save its data or to quit.
class SystemSessionEnd final : public SessionEnd {
public:
    using SessionEnd::SessionEnd;
    ~SystemSessionEnd() override;

    // Takes the signals over and follows the session manager; only the
    // program does this, once its application object exists.
    void watch();

private:
    void signalled();

    QSocketNotifier *notifier_ = nullptr;
};

} // namespace kiva::platform
