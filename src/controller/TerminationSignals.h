#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace zt3 {

// Hang-up, terminate and interrupt signals (a closed terminal, `kill`, Ctrl+C) handed to
// the main thread's event loop instead of ending the process at once. The handler only
// writes the signal's number into a socket pair; the read end wakes the event loop, which
// calls `onSignal` with it. While an object lives, it is the one receiver of these signals;
// its end restores their default actions.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(std::function<void(int signal)> onSignal, QObject* parent = nullptr);
    ~TerminationSignals() override;

private:
    void readSignals();

    std::function<void(int)> onSignal_;
    int sockets_[2] { -1, -1 };
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace zt3
