#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zt3 {

// When to look for a gadget while none is known. Running the device tool costs a python
// start-up, so instead of asking every second this says "look now" the moment a serial
// node appears in a device folder, and otherwise only every `fallback` period, for ports
// that appear elsewhere. A folder that does not exist yet (the simulated gadget's, until
// it is first plugged in) is waited for in the folder above it.
class SerialPortWatch : public QObject {
    Q_OBJECT
public:
    // `folders` are normally /dev and the simulated gadget's. A folder that cannot be
    // watched, nor the one above it, leaves the fallback alone.
    SerialPortWatch(std::vector<std::filesystem::path> folders, std::chrono::milliseconds fallback,
        QObject* parent = nullptr);

    // Whether new nodes are announced at once in every folder (each is watched, or the one
    // above it while it is missing), not only by the fallback.
    bool watchesFolder() const;

    // Starts with a fresh picture of the folder: nodes there already are not new.
    void start();
    void stop();
    bool isActive() const;

    // How long after a new node appears it is looked at again (a second unless set).
    void setSettleTime(std::chrono::milliseconds settle);

    // Whether `name` looks like a serial port's node: tty*, cu.* or rfcomm*.
    static bool isSerialNodeName(const std::string& name);

signals:
    // A serial node appeared or was replaced (or its owner or mode changed, as udev does just
    // after creating it); once more when such a node has settled (setSettleTime); or the
    // fallback period passed without one. Only while no gadget is known is this of use.
    void lookNow();
    // A serial node went: a known gadget's port may have gone with it.
    void nodeGone();
    // The folder was read after a change in it, and lookNow emitted first if that found a
    // new serial node: after this, a change made before it that was not announced never is.
    void folderRead();

private:
    // Nodes by their path. A node's identity: a replugged gadget is a new inode; udev's chmod/chown a new ctime.
    using NodeStamp = std::pair<unsigned long long, long long>;
    using Nodes = std::map<std::string, NodeStamp>;

    Nodes readNodes() const;
    // Watches each folder, or the one above it while it is missing; whether all are.
    bool watchFolders();
    void folderChanged();
    void announce();

    std::vector<std::filesystem::path> folders_;
    QFileSystemWatcher watcher_;
    QTimer fallback_;
    // A node may not be usable the moment it appears (udev sets its group and mode just
    // after), and a look already running when it appears may have missed it.
    QTimer settled_;
    Nodes nodes_;
    bool watching_ = false;
};

} // namespace zt3
