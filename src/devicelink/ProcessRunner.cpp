#include "ProcessRunner.h"

#include "core/PlatformError.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <mutex>
#include <thread>
#include <utility>

extern char** environ;

namespace zt3 {

bool isValidUTF8(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p < end) {
        const unsigned char lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        // The allowed range of the second byte excludes overlong forms (E0, F0),
        // surrogates (ED) and values above U+10FFFF (F4) in one test.
        std::size_t length;
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        if (static_cast<std::size_t>(end - p) < length)
            return false;
        if (p[1] < low || p[1] > high)
            return false;
        for (std::size_t i = 2; i < length; ++i)
            if ((p[i] & 0xC0) != 0x80)
                return false;
        p += length;
    }
    return true;
}

namespace {

    class FileDescriptor {
    public:
        explicit FileDescriptor(int fd = -1)
            : fd_(fd)
        {
        }
        FileDescriptor(const FileDescriptor&) = delete;
        FileDescriptor& operator=(const FileDescriptor&) = delete;
        ~FileDescriptor() { reset(); }
        int get() const { return fd_; }
        void reset()
        {
            if (fd_ >= 0)
                ::close(fd_);
            fd_ = -1;
        }

    private:
        int fd_;
    };

    // The bytes of one run, shared by the reader thread and the waiting caller.
    struct OutputBuffer {
        std::mutex lock;
        std::string bytes;

        // Appends `data` and returns a copy of everything received so far.
        std::string appendAndCopy(const char* data, std::size_t size)
        {
            std::lock_guard guard(lock);
            bytes.append(data, size);
            return bytes;
        }
        void append(const char* data, std::size_t size)
        {
            std::lock_guard guard(lock);
            bytes.append(data, size);
        }
        std::string copy()
        {
            std::lock_guard guard(lock);
            return bytes;
        }
    };

    constexpr std::size_t readChunk = 1 << 16;

    ssize_t readRetrying(int fd, char* data, std::size_t size)
    {
        for (;;) {
            const ssize_t count = ::read(fd, data, size);
            if (count >= 0 || errno != EINTR)
                return count;
        }
    }

    // Runs on its own thread while the child lives. Returns at end of stream, on a read
    // error, or as soon as `stopFd` is signalled, leaving whatever is still in the pipe
    // for the caller to read as the tail.
    void readWhileRunning(int pipeFd, int stopFd, OutputBuffer& buffer, const OutputCallback& onOutput)
    {
        std::string chunk(readChunk, '\0');
        for (;;) {
            pollfd watched[2] = { { stopFd, POLLIN, 0 }, { pipeFd, POLLIN, 0 } };
            if (::poll(watched, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (watched[0].revents != 0)
                return;
            if (watched[1].revents == 0)
                continue;
            const ssize_t count = readRetrying(pipeFd, chunk.data(), chunk.size());
            if (count <= 0)
                return;
            if (!onOutput) {
                buffer.append(chunk.data(), static_cast<std::size_t>(count));
                continue;
            }
            const std::string soFar = buffer.appendAndCopy(chunk.data(), static_cast<std::size_t>(count));
            if (isValidUTF8(soFar))
                onOutput(soFar);
        }
    }

    std::string readToEnd(int fd)
    {
        std::string data;
        std::string chunk(readChunk, '\0');
        for (;;) {
            const ssize_t count = readRetrying(fd, chunk.data(), chunk.size());
            if (count <= 0)
                return data;
            data.append(chunk.data(), static_cast<std::size_t>(count));
        }
    }

    // The inherited environment with `overrides` put in place of or beside its variables.
    std::vector<std::string> mergedEnvironment(const Environment& overrides)
    {
        std::vector<std::string> entries;
        for (char** entry = environ; entry && *entry; ++entry) {
            const std::string_view text(*entry);
            const auto name = text.substr(0, text.find('='));
            if (!overrides.contains(std::string(name)))
                entries.emplace_back(text);
        }
        for (const auto& [name, value] : overrides)
            entries.push_back(name + "=" + value);
        return entries;
    }

    std::vector<char*> pointers(std::vector<std::string>& texts)
    {
        std::vector<char*> result;
        result.reserve(texts.size() + 1);
        for (auto& text : texts)
            result.push_back(text.data());
        result.push_back(nullptr);
        return result;
    }

    int terminationStatus(int waitStatus)
    {
        if (WIFEXITED(waitStatus))
            return WEXITSTATUS(waitStatus);
        if (WIFSIGNALED(waitStatus))
            return WTERMSIG(waitStatus);
        return waitStatus;
    }

    // Starts the child with `writeFd` as its standard output and error; returns its pid
    // or the error number of the failed start. posix_spawn reports a failed exec (missing
    // file, no permission, not a program) as its result, so no child is left behind then.
    std::pair<pid_t, int> spawnChild(const std::string& executable, std::vector<char*>& argv, char** envp, int writeFd)
    {
        posix_spawn_file_actions_t actions;
        posix_spawnattr_t attributes;
        if (const int error = posix_spawn_file_actions_init(&actions))
            return { -1, error };
        if (const int error = posix_spawnattr_init(&attributes)) {
            posix_spawn_file_actions_destroy(&actions);
            return { -1, error };
        }
        // dup2 clears close-on-exec on the copies, so the child keeps exactly fds 1 and 2
        // of this pipe; the originals close on exec.
        int error = posix_spawn_file_actions_adddup2(&actions, writeFd, STDOUT_FILENO);
        if (!error)
            error = posix_spawn_file_actions_adddup2(&actions, writeFd, STDERR_FILENO);
        // The calling thread may block signals or ignore SIGPIPE; the child starts clean.
        sigset_t none, pipeSignal;
        sigemptyset(&none);
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        if (!error)
            error = posix_spawnattr_setsigmask(&attributes, &none);
        if (!error)
            error = posix_spawnattr_setsigdefault(&attributes, &pipeSignal);
        if (!error)
            error = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        pid_t pid = -1;
        if (!error)
            error = posix_spawn(&pid, executable.c_str(), &actions, &attributes, argv.data(), envp);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        return { error ? -1 : pid, error };
    }

    int waitForExit(pid_t pid)
    {
        int waitStatus = 0;
        while (::waitpid(pid, &waitStatus, 0) < 0) {
            if (errno != EINTR)
                return -1;
        }
        return terminationStatus(waitStatus);
    }

} // namespace

ProcessResult runProcess(const std::string& executable, const std::vector<std::string>& arguments,
    const std::optional<Environment>& environment, const OutputCallback& onOutput)
{
    std::vector<std::string> argvTexts { executable };
    argvTexts.insert(argvTexts.end(), arguments.begin(), arguments.end());
    auto argv = pointers(argvTexts);
    std::vector<std::string> envTexts;
    std::vector<char*> envp;
    if (environment) {
        envTexts = mergedEnvironment(*environment);
        envp = pointers(envTexts);
    }

    // Close-on-exec from the start: a child started at the same moment by another
    // thread must never hold this run's pipe open.
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        throwPlatformError(errno, executable);
    FileDescriptor readEnd(ends[0]);
    FileDescriptor writeEnd(ends[1]);
    FileDescriptor stop(::eventfd(0, EFD_CLOEXEC));
    if (stop.get() < 0)
        throwPlatformError(errno, executable);

    OutputBuffer buffer;
    std::thread reader(readWhileRunning, readEnd.get(), stop.get(), std::ref(buffer), std::cref(onOutput));
    const auto stopReader = [&] {
        const std::uint64_t one = 1;
        while (::write(stop.get(), &one, sizeof one) < 0 && errno == EINTR) { }
        reader.join();
    };

    const auto [pid, spawnError] = spawnChild(executable, argv, environment ? envp.data() : environ, writeEnd.get());
    // Only the child may hold the write end now, so the pipe ends when the child does.
    writeEnd.reset();
    if (spawnError) {
        stopReader();
        throwPlatformError(spawnError, executable);
    }

    const int status = waitForExit(pid);
    stopReader();

    const std::string tail = readToEnd(readEnd.get());
    buffer.append(tail.data(), tail.size());
    if (onOutput && !tail.empty() && isValidUTF8(tail))
        onOutput(tail);

    ProcessResult result;
    result.status = status;
    result.output = buffer.copy();
    if (!isValidUTF8(result.output))
        result.output.clear();
    return result;
}

} // namespace zt3
