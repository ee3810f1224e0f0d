#include "SystemSessionEnd.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace kiva::platform {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

int pipeEnds[2] = {-1, -1};

// Only what is safe in a signal handler: one write, errno kept.
void onSignal(int number)
{
    const int saved = errno;
    const char byte = char(number);
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
    errno = saved;
}

void handleSignals(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : kSignals)
        ::sigaction(number, &action, nullptr);
}

} // namespace

SystemSessionEnd::~SystemSessionEnd()
{
    if (notifier_)
        handleSignals(SIG_DFL);
}

void SystemSessionEnd::watch()
{
    if (notifier_)
        return;
    if (pipeEnds[0] < 0 && ::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    notifier_ = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SystemSessionEnd::signalled);
    handleSignals(onSignal);

    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        // The desktop session ends: everything is saved now, without a
        // question, since the session may not wait for an answer.
        connect(gui, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &) { emit ending(); });
    }
    // A quit the program did not ask for (the session manager's last word).
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &SessionEnd::ending);
}

void SystemSessionEnd::signalled()
{
    char bytes[16];
    while (::read(pipeEnds[0], bytes, sizeof bytes) > 0) {
    }
    // A second signal ends the program at once, should the closing hang.
    handleSignals(SIG_DFL);
    emit ending();
}

} // namespace kiva::platform
