#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <filesystem>
#include <functional>

class QLocalServer;

namespace zt3 {

// One workbench per workspace: two would share the generated folder and the gadget. The
// first holds a lock file in the workspace and listens on a local socket named after it;
// a later launch finds the lock held, asks the holder through the socket to bring its
// window forward, and ends. The lock of a workbench that was killed is taken over.
class SingleWorkbench : public QObject {
    Q_OBJECT
public:
    explicit SingleWorkbench(const std::filesystem::path& workspace, QObject* parent = nullptr);
    ~SingleWorkbench() override;

    // True when this workbench holds the workspace now, false when a live one holds it.
    // Throws when the workspace or its lock cannot be made at all.
    bool claim();

    // For a launch that found the workspace held: asks the holder to come forward and
    // waits a few seconds at most. False when it did not answer.
    bool askHolderToComeForward() const;

    // Called on the main thread of the holder whenever a later launch asks.
    std::function<void()> onComeForward;

private:
    void answerLaterLaunches();

    std::filesystem::path workspace_;
    QLockFile lock_;
    QString serverName_;
    QLocalServer* server_ = nullptr;
};

} // namespace zt3
