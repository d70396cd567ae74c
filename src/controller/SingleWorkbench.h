#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <filesystem>
#include <functional>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace zt3 {

// One workbench per workspace: two would share the generated folder and the gadget. The
// first holds a lock file in the workspace and listens on a local socket named after it;
// a later launch finds the lock held, asks the holder through the socket to bring its
// window forward (and to open the file it was started with), and ends. The lock of a
// workbench that was killed is taken over.
class SingleWorkbench : public QObject {
    Q_OBJECT
public:
    explicit SingleWorkbench(const std::filesystem::path& workspace, QObject* parent = nullptr);
    ~SingleWorkbench() override;

    // True when this workbench holds the workspace now, false when a live one holds it.
    // A workspace that cannot be written holds no lock: the first workbench to listen on
    // its socket holds it. Throws when the lock cannot be made otherwise.
    bool claim();

    // Whether files can be made in the workspace (it is made when missing); tried once,
    // when the workbench is made.
    bool workspaceWritable() const { return writable_; }

    enum class HolderAnswer {
        none,        // no holder answered in time
        cameForward, // the window came forward
        opening,     // the window came forward and converts the file, now or once it may
        busy,        // the window came forward but refused the file, as its choose button would
    };

    // For a launch that found the workspace held: asks the holder to come forward and to
    // open `file`, an absolute path, if there is one; waits a few seconds at most. Throws
    // when `file` is too long a path for any holder to open.
    HolderAnswer askHolderToComeForward(const std::optional<std::filesystem::path>& file = std::nullopt) const;

    // Called on the main thread of the holder whenever a later launch asks, first to come
    // forward, then, when it named a file, to open it: false when that was refused.
    std::function<void()> onComeForward;
    std::function<bool(const std::filesystem::path& file)> onOpenFile;

private:
    void answerLaterLaunches();
    void answer(QLocalSocket* socket);

    std::filesystem::path workspace_;
    QLockFile lock_;
    bool writable_;
    QString serverName_;
    QLocalServer* server_ = nullptr;
};

} // namespace zt3
