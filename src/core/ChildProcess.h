#pragma once

#include "core/ProcessRunner.h"

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// The steps of starting, watching and ending one child program, for runProcess; every
// other caller uses runProcess. A child that runs no program (a forked reader) is ended
// and left behind with the same steps.
namespace zt3 {

// Owns one file descriptor and closes it.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1)
        : fd_(fd)
    {
    }
    FileDescriptor(FileDescriptor&& other) noexcept
        : fd_(other.fd_)
    {
        other.fd_ = -1;
    }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { reset(); }
    int get() const { return fd_; }
    void reset(int fd = -1);

private:
    int fd_;
};

// A child that has started: exec succeeded.
struct StartedChild {
    pid_t pid;
    // Where its standard output and standard error arrive: the reading end of a pipe, or
    // for a child that outlives us, a memory file that it writes and we read by offset.
    FileDescriptor output;
    // Readable once the child has exited (a pidfd); -1 on a kernel without pidfds.
    FileDescriptor exitWatch;
};

// Starts `executable` with /dev/null as input and one output for both streams, as
// ProcessOptions::outlivesUs describes; of our descriptors it keeps only
// `sharedDescriptors`, under their numbers. Throws a platform error naming the path when
// it cannot be started; by then the child has been waited for.
StartedChild startChild(const std::string& executable, const std::vector<std::string>& arguments,
    const std::optional<Environment>& environment, bool outlivesUs, const std::vector<int>& sharedDescriptors = {});

// How a child ended: its exit status, or the signal that killed it.
struct ChildEnd {
    int status;
    bool signaled;
};

// The child's end once it has exited; with `block`, waits for that. Status -1 when it is
// not our child any more.
std::optional<ChildEnd> reap(pid_t pid, bool block);

// Leaves the child, killed already, to a thread of its own that reaps it whenever it
// ends. A child held in a read from a mount that stopped answering does not end even
// for SIGKILL until that read returns, which may be never: nobody waits for it.
void leaveBehind(pid_t pid);

// The child's end once it has exited, waited for at most `wait`; past that it is left
// behind (leaveBehind) and there is none.
std::optional<ChildEnd> reapWithin(pid_t pid, std::chrono::milliseconds wait);

// Signals the child's process group (so helpers it started get the signal too), or the
// child alone when it leads no group of its own.
void signalGroup(pid_t pid, int signalNumber);

// read(2), tried again when a signal interrupts it.
ssize_t readRetrying(int fd, void* data, std::size_t size);

} // namespace zt3
