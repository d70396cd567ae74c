#include "SerialPortWatch.h"

#include <sys/stat.h>

#include <algorithm>
#include <string_view>

namespace zt3 {

namespace {
    // /dev may hold thousands of entries; more than this in a folder said to be one is
    // not read, and the fallback is left to find the port.
    constexpr std::size_t maximumEntries = 65536;
    constexpr std::chrono::milliseconds defaultSettleTime { 1000 };

    long long nanoseconds(const timespec& time)
    {
        return static_cast<long long>(time.tv_sec) * 1'000'000'000LL + time.tv_nsec;
    }
}

SerialPortWatch::SerialPortWatch(
    std::vector<std::filesystem::path> folders, std::chrono::milliseconds fallback, QObject* parent)
    : QObject(parent)
    , folders_(std::move(folders))
{
    fallback_.setInterval(fallback);
    connect(&fallback_, &QTimer::timeout, this, &SerialPortWatch::lookNow);
    settled_.setSingleShot(true);
    settled_.setInterval(defaultSettleTime);
    connect(&settled_, &QTimer::timeout, this, &SerialPortWatch::lookNow);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &SerialPortWatch::folderChanged);
}

bool SerialPortWatch::isSerialNodeName(const std::string& name)
{
    const std::string_view view(name);
    return view.starts_with("tty") || view.starts_with("cu.") || view.starts_with("rfcomm");
}

void SerialPortWatch::setSettleTime(std::chrono::milliseconds settle)
{
    settled_.setInterval(settle);
}

bool SerialPortWatch::watchesFolder() const
{
    return watching_;
}

void SerialPortWatch::start()
{
    stop();
    nodes_ = readNodes();
    watching_ = watchFolders();
    fallback_.start();
}

void SerialPortWatch::stop()
{
    fallback_.stop();
    settled_.stop();
    if (!watcher_.directories().isEmpty())
        watcher_.removePaths(watcher_.directories());
    watching_ = false;
}

bool SerialPortWatch::isActive() const
{
    return fallback_.isActive();
}

bool SerialPortWatch::watchFolders()
{
    bool all = true;
    for (const auto& folder : folders_) {
        const QString path = QString::fromStdString(folder.string());
        if (watcher_.directories().contains(path))
            continue;
        // The folder may have appeared since the one above it was watched; that watch then
        // stays, harmless, until the watch stops.
        if (watcher_.addPath(path))
            continue;
        const QString above = QString::fromStdString(folder.parent_path().string());
        all = (watcher_.directories().contains(above) || watcher_.addPath(above)) && all;
    }
    return all;
}

SerialPortWatch::Nodes SerialPortWatch::readNodes() const
{
    Nodes nodes;
    for (const auto& folder : folders_) {
        std::error_code error;
        std::filesystem::directory_iterator entries(folder, error);
        std::size_t seen = 0;
        for (; !error && entries != std::filesystem::directory_iterator() && seen < maximumEntries;
             entries.increment(error), ++seen) {
            struct stat status {};
            if (!isSerialNodeName(entries->path().filename().string()) || ::lstat(entries->path().c_str(), &status) != 0)
                continue;
            nodes.emplace(entries->path().string(), NodeStamp { status.st_ino, nanoseconds(status.st_ctim) });
        }
    }
    return nodes;
}

void SerialPortWatch::folderChanged()
{
    if (!isActive())
        return;
    // A folder that appeared is watched before it is read, so that no node made in it
    // meanwhile goes unseen; one that went is waited for again above it.
    watching_ = watchFolders();
    auto now = readNodes();
    bool fresh = false;
    for (const auto& [name, stamp] : now) {
        const auto before = nodes_.find(name);
        fresh = fresh || before == nodes_.end() || before->second != stamp;
    }
    const bool gone = std::any_of(nodes_.begin(), nodes_.end(), [&](const auto& node) { return !now.contains(node.first); });
    nodes_ = std::move(now);
    if (gone)
        emit nodeGone();
    if (fresh)
        announce();
    emit folderRead();
}

void SerialPortWatch::announce()
{
    // The fallback counts from the last look, so a plug-in is not followed by another soon.
    fallback_.start();
    settled_.start();
    emit lookNow();
}

} // namespace zt3
