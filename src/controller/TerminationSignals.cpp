/*
 * Routes SIGHUP, SIGTERM and SIGINT through a non-blocking socket pair. The handler writes one
 * byte per signal to the write end, a QSocketNotifier on the read end wakes the event loop, and
 * readSignals passes each byte to the callback. The constructor installs the handler only once the
 * pair and the notifier exist; the destructor restores the default actions before closing the
 * sockets.
 */
#include "TerminationSignals.h"

#include "core/PlatformError.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace zt3 {

namespace {

    constexpr std::array handledSignals { SIGHUP, SIGTERM, SIGINT };

    // Written by the handler, so an atomic int; -1 while no object is alive.
    volatile sig_atomic_t writeEnd = -1;

    void handleSignal(int signal)
    {
        const int savedErrno = errno;
        const unsigned char number = static_cast<unsigned char>(signal);
        // Non-blocking: a burst of signals that fills the socket loses only repeats.
        [[maybe_unused]] const auto written = ::write(writeEnd, &number, 1);
        // Restored because write may change errno, which the interrupted code may be about to
        // read.
        errno = savedErrno;
    }

    void setAction(void (*handler)(int))
    {
        struct sigaction action {};
        action.sa_handler = handler;
        ::sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (const int signal : handledSignals)
            ::sigaction(signal, &action, nullptr);
    }

} // namespace

TerminationSignals::TerminationSignals(std::function<void(int signal)> onSignal, QObject* parent)
    : QObject(parent)
    , onSignal_(std::move(onSignal))
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, sockets_) != 0)
        throwPlatformError(errno, "socketpair");
    writeEnd = sockets_[1];
    notifier_ = new QSocketNotifier(sockets_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::readSignals);
    setAction(handleSignal);
}

TerminationSignals::~TerminationSignals()
{
    setAction(SIG_DFL);
    writeEnd = -1;
    ::close(sockets_[0]);
    ::close(sockets_[1]);
}

void TerminationSignals::readSignals()
{
    unsigned char numbers[64];
    ssize_t count = 0;
    // Reads until the non-blocking socket is empty, so every signal queued before this wakeup is
    // delivered; 64 is only the batch size.
    while ((count = ::read(sockets_[0], numbers, sizeof numbers)) > 0)
        for (ssize_t i = 0; i < count; ++i)
            onSignal_(numbers[i]);
}

} // namespace zt3
