#pragma once

// A mount that stops answering, as a network share or an unplugged disk does: a FUSE file
// system served by the test itself, holding one regular file whose reads it takes and
// never answers. A thread blocked in such a read is held even after SIGKILL (state D),
// until the mount answers or goes: exactly what keeps a process from ending. Or a slow
// mount that answers every read, after a while, with a piece of the file.

#include <linux/fuse.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zt3::testing {

// A field of /proc/<pid>/status ("PPid", "State", "Tgid"), empty once the process is gone.
inline std::string processStatusField(pid_t pid, const std::string& name)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(name + ":", 0) == 0)
            return line.substr(line.find_first_not_of(" \t", name.size() + 1));
    return {};
}

class StalledMount {
public:
    // What is never answered: the file's reads, or already looking the file up (then
    // nothing of it is reached), as when the mount's server is gone.
    enum class Held { reads, lookups };

    // Mounts at `folder` (made here) a file `name` of `size` bytes whose `held` requests
    // are never answered, except reads of its first `answered` bytes; with `pace`, reads
    // are answered after that long. A read is answered with at most pieceBytes (byteAt).
    // None where FUSE cannot be mounted (no /dev/fuse, no right to mount).
    static std::unique_ptr<StalledMount> mount(const std::filesystem::path& folder, const std::string& name,
        std::uint64_t size, Held held = Held::reads, std::optional<std::chrono::milliseconds> pace = std::nullopt,
        std::uint64_t answered = 0)
    {
        const int fd = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
        if (fd < 0)
            return nullptr;
        std::filesystem::create_directories(folder);
        const std::string options = "fd=" + std::to_string(fd) + ",rootmode=40000,user_id=" + std::to_string(::getuid())
            + ",group_id=" + std::to_string(::getgid()) + ",allow_other";
        if (::mount("zt3-stalled", folder.c_str(), "fuse", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
            ::close(fd);
            return nullptr;
        }
        return std::unique_ptr<StalledMount>(new StalledMount(fd, folder, name, size, held, pace, answered));
    }

    // Ends the connection first: every read held ends with an error, and the unmounting
    // waits for nothing.
    ~StalledMount()
    {
        stopping_ = true;
        server_.join();
        ::close(fd_);
        ::umount2(folder_.c_str(), MNT_DETACH);
    }
    StalledMount(const StalledMount&) = delete;
    StalledMount& operator=(const StalledMount&) = delete;

    std::filesystem::path file() const { return folder_ / name_; }

    static constexpr std::uint32_t pieceBytes = 4096;
    static char byteAt(std::uint64_t offset) { return static_cast<char>(offset % 251); }

    // The process whose thread made the first request that is held (or, with a pace,
    // the first read), once one did, waited for at most `wait`.
    std::optional<pid_t> firstHeld(std::chrono::milliseconds wait)
    {
        std::unique_lock guard(lock_);
        if (!heldAsked_.wait_for(guard, wait, [this] { return asker_.has_value(); }))
            return std::nullopt;
        return processOfThread(*asker_);
    }

private:
    StalledMount(int fd, std::filesystem::path folder, std::string name, std::uint64_t size, Held held,
        std::optional<std::chrono::milliseconds> pace, std::uint64_t answered)
        : fd_(fd)
        , folder_(std::move(folder))
        , name_(std::move(name))
        , size_(size)
        , held_(held)
        , pace_(pace)
        , answered_(answered)
        , server_([this] { serve(); })
    {
    }

    static pid_t processOfThread(pid_t thread)
    {
        const auto process = processStatusField(thread, "Tgid");
        return process.empty() ? thread : static_cast<pid_t>(std::stol(process));
    }

    fuse_attr attributes(std::uint64_t node) const
    {
        fuse_attr attr {};
        attr.ino = node;
        attr.uid = ::getuid();
        attr.gid = ::getgid();
        attr.blksize = 4096;
        if (node == FUSE_ROOT_ID) {
            attr.mode = S_IFDIR | 0755;
            attr.nlink = 2;
        } else {
            attr.mode = S_IFREG | 0644;
            attr.nlink = 1;
            attr.size = size_;
            attr.blocks = (size_ + 511) / 512;
        }
        return attr;
    }

    template <typename Out>
    void reply(std::uint64_t unique, const Out& out)
    {
        std::vector<char> message(sizeof(fuse_out_header) + sizeof out);
        const fuse_out_header header { static_cast<std::uint32_t>(message.size()), 0, unique };
        std::memcpy(message.data(), &header, sizeof header);
        std::memcpy(message.data() + sizeof header, &out, sizeof out);
        [[maybe_unused]] const auto written = ::write(fd_, message.data(), message.size());
    }

    void replyError(std::uint64_t unique, int error)
    {
        const fuse_out_header header { sizeof(fuse_out_header), -error, unique };
        [[maybe_unused]] const auto written = ::write(fd_, &header, sizeof header);
    }

    void answer(const fuse_in_header& in, const char* argument)
    {
        switch (in.opcode) {
        case FUSE_INIT: {
            fuse_init_in init {};
            std::memcpy(&init, argument, std::min<std::size_t>(sizeof init, in.len - sizeof in));
            fuse_init_out out {};
            out.major = FUSE_KERNEL_VERSION;
            out.minor = std::min<std::uint32_t>(init.minor, FUSE_KERNEL_MINOR_VERSION);
            out.max_readahead = init.max_readahead;
            out.max_write = 4096;
            out.time_gran = 1;
            reply(in.unique, out);
            return;
        }
        case FUSE_LOOKUP:
            if (in.nodeid != FUSE_ROOT_ID || name_ != argument)
                return replyError(in.unique, ENOENT);
            if (held_ == Held::lookups)
                return noteHeld(in);
            {
                fuse_entry_out out {};
                out.nodeid = fileNode;
                out.generation = 1;
                out.attr = attributes(fileNode);
                reply(in.unique, out);
            }
            return;
        case FUSE_GETATTR: {
            fuse_attr_out out {};
            out.attr = attributes(in.nodeid);
            reply(in.unique, out);
            return;
        }
        case FUSE_OPEN:
        case FUSE_OPENDIR: {
            fuse_open_out out {};
            out.fh = 1;
            out.open_flags = FOPEN_DIRECT_IO; // every read comes here, none from a cache
            reply(in.unique, out);
            return;
        }
        case FUSE_READ: {
            fuse_read_in read {};
            std::memcpy(&read, argument, sizeof read);
            if (read.offset < answered_)
                return answerRead(in, read);
            noteHeld(in);
            if (pace_) {
                std::this_thread::sleep_for(*pace_);
                answerRead(in, read);
            }
            return;
        }
        case FUSE_FORGET:
        case FUSE_BATCH_FORGET:
        case FUSE_INTERRUPT: // the read it names stays unanswered
            return;
        case FUSE_FLUSH:
        case FUSE_RELEASE:
        case FUSE_RELEASEDIR:
            return replyError(in.unique, 0);
        default:
            return replyError(in.unique, ENOSYS);
        }
    }

    void noteHeld(const fuse_in_header& in)
    {
        const std::lock_guard guard(lock_);
        if (!asker_) {
            asker_ = static_cast<pid_t>(in.pid);
            heldAsked_.notify_all();
        }
    }

    void answerRead(const fuse_in_header& in, const fuse_read_in& read)
    {
        const std::uint64_t from = std::min<std::uint64_t>(read.offset, size_);
        const std::uint64_t count = std::min<std::uint64_t>({ read.size, pieceBytes, size_ - from });
        std::vector<char> message(sizeof(fuse_out_header) + count);
        const fuse_out_header header { static_cast<std::uint32_t>(message.size()), 0, in.unique };
        std::memcpy(message.data(), &header, sizeof header);
        for (std::uint64_t index = 0; index < count; ++index)
            message[sizeof header + index] = byteAt(from + index);
        [[maybe_unused]] const auto written = ::write(fd_, message.data(), message.size());
    }

    void serve()
    {
        std::vector<char> buffer(1 << 20);
        while (!stopping_) {
            pollfd watched { fd_, POLLIN, 0 };
            if (::poll(&watched, 1, 50) <= 0)
                continue;
            const ssize_t count = ::read(fd_, buffer.data(), buffer.size() - 1);
            if (count < static_cast<ssize_t>(sizeof(fuse_in_header)))
                continue;
            fuse_in_header in {};
            std::memcpy(&in, buffer.data(), sizeof in);
            buffer[static_cast<std::size_t>(count)] = '\0';
            answer(in, buffer.data() + sizeof in);
        }
    }

    static constexpr std::uint64_t fileNode = 2;
    const int fd_;
    const std::filesystem::path folder_;
    const std::string name_;
    const std::uint64_t size_;
    const Held held_;
    const std::optional<std::chrono::milliseconds> pace_;
    const std::uint64_t answered_;
    std::atomic<bool> stopping_ = false;
    std::mutex lock_;
    std::condition_variable heldAsked_;
    std::optional<pid_t> asker_;
    std::thread server_;
};

} // namespace zt3::testing
