#include "ChildProcess.h"

#include "core/PlatformError.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

extern char** environ;

namespace zt3 {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept
{
    if (this != &other) {
        reset(other.fd_);
        other.fd_ = -1;
    }
    return *this;
}

void FileDescriptor::reset(int fd)
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
}

ssize_t readRetrying(int fd, void* data, std::size_t size)
{
    for (;;) {
        const ssize_t count = ::read(fd, data, size);
        if (count >= 0 || errno != EINTR)
            return count;
    }
}

namespace {

    // The texts of an argument or environment list and the null-ended pointers execve takes.
    class ExecList {
    public:
        explicit ExecList(std::vector<std::string> texts)
            : texts_(std::move(texts))
        {
            pointers_.reserve(texts_.size() + 1);
            for (auto& text : texts_)
                pointers_.push_back(text.data());
            pointers_.push_back(nullptr);
        }
        // The pointers point into texts_, so a list stays where it was made.
        ExecList(const ExecList&) = delete;
        ExecList& operator=(const ExecList&) = delete;
        char* const* get() const { return pointers_.data(); }

    private:
        std::vector<std::string> texts_;
        std::vector<char*> pointers_;
    };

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

    ChildEnd terminationStatus(int waitStatus)
    {
        if (WIFEXITED(waitStatus))
            return { WEXITSTATUS(waitStatus), false };
        if (WIFSIGNALED(waitStatus))
            return { WTERMSIG(waitStatus), true };
        return { waitStatus, false };
    }

    struct ChildSetup {
        int input;
        int output;
        int errorReport; // receives errno when exec fails
        bool outlivesUs;
        pid_t parent;
        const int* shared; // descriptors the child keeps (ProcessOptions::sharedDescriptors)
        std::size_t sharedCount;
    };

    [[noreturn]] void reportAndExit(int errorReport)
    {
        const int error = errno;
        [[maybe_unused]] const auto written = ::write(errorReport, &error, sizeof error);
        ::_exit(127);
    }

    // The parent may block or handle signals, or ignore some; the child starts clean. A
    // child that outlives us leaves our session; any other dies with us.
    void setUpSignals(const ChildSetup& setup)
    {
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        for (const int signalNumber : { SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE })
            ::sigaction(signalNumber, &action, nullptr);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        if (setup.outlivesUs) {
            // A broken pipe or a closed terminal must not end a write half-way.
            action.sa_handler = SIG_IGN;
            ::sigaction(SIGPIPE, &action, nullptr);
            ::sigaction(SIGHUP, &action, nullptr);
            ::setsid();
        } else {
            ::setpgid(0, 0);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            // The parent may have died before the line above took effect.
            if (::getppid() != setup.parent)
                ::_exit(127);
        }
    }

    // Between fork and exec only async-signal-safe calls are made.
    [[noreturn]] void becomeChild(const ChildSetup& setup, const char* path, char* const* argv, char* const* envp)
    {
        setUpSignals(setup);
        if (::dup2(setup.input, STDIN_FILENO) < 0 || ::dup2(setup.output, STDOUT_FILENO) < 0
            || ::dup2(setup.output, STDERR_FILENO) < 0)
            reportAndExit(setup.errorReport);
        // Descriptors another part of the program opened without close-on-exec stay with us.
        ::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
        for (std::size_t index = 0; index < setup.sharedCount; ++index)
            ::fcntl(setup.shared[index], F_SETFD, 0);
        ::execve(path, argv, envp);
        reportAndExit(setup.errorReport);
    }

    struct Channel {
        FileDescriptor readEnd;
        FileDescriptor writeEnd;
    };

    // Everything is close-on-exec from the start: a child started at the same moment by
    // another thread must never hold this run's descriptors.
    Channel openPipe(const std::string& executable)
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            throwPlatformError(errno, executable);
        return { FileDescriptor(ends[0]), FileDescriptor(ends[1]) };
    }

    Channel openOutput(const std::string& executable, bool outlivesUs)
    {
        if (!outlivesUs) {
            auto channel = openPipe(executable);
            // A larger pipe means fewer, larger reads for a chatty child; the default also works.
            ::fcntl(channel.readEnd.get(), F_SETPIPE_SZ, 1 << 20);
            return channel;
        }
        // A file outlives us where a pipe would break; the child and we share it.
        Channel channel;
        channel.readEnd.reset(::memfd_create("zt3-child-output", MFD_CLOEXEC));
        if (channel.readEnd.get() < 0)
            throwPlatformError(errno, executable);
        channel.writeEnd.reset(::fcntl(channel.readEnd.get(), F_DUPFD_CLOEXEC, 0));
        if (channel.writeEnd.get() < 0)
            throwPlatformError(errno, executable);
        return channel;
    }

    // The report pipe stays silent when exec succeeds (its close-on-exec end just closes)
    // and carries errno when it fails.
    void throwWhenExecFailed(const FileDescriptor& reportRead, pid_t pid, const std::string& executable)
    {
        int startError = 0;
        if (readRetrying(reportRead.get(), &startError, sizeof startError) == static_cast<ssize_t>(sizeof startError)) {
            reap(pid, true);
            throwPlatformError(startError, executable);
        }
    }

} // namespace

StartedChild startChild(const std::string& executable, const std::vector<std::string>& arguments,
    const std::optional<Environment>& environment, bool outlivesUs, const std::vector<int>& sharedDescriptors)
{
    std::vector<std::string> argvTexts { executable };
    argvTexts.insert(argvTexts.end(), arguments.begin(), arguments.end());
    const ExecList argv(std::move(argvTexts));
    std::optional<ExecList> envp;
    if (environment)
        envp.emplace(mergedEnvironment(*environment));

    FileDescriptor input(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (input.get() < 0)
        throwPlatformError(errno, "/dev/null");
    Channel output = openOutput(executable, outlivesUs);
    Channel report = openPipe(executable);

    const ChildSetup setup { input.get(), output.writeEnd.get(), report.writeEnd.get(), outlivesUs, ::getpid(),
        sharedDescriptors.data(), sharedDescriptors.size() };
    const pid_t pid = ::fork();
    if (pid < 0)
        throwPlatformError(errno, executable);
    if (pid == 0)
        becomeChild(setup, executable.c_str(), argv.get(), envp ? envp->get() : environ);

    // Only the child may hold the write ends now, so the pipes end when the child does.
    output.writeEnd.reset();
    report.writeEnd.reset();
    throwWhenExecFailed(report.readEnd, pid, executable);
    if (!outlivesUs)
        ::setpgid(pid, pid); // as the child does itself, so that signalGroup works from now on
    return { pid, std::move(output.readEnd), FileDescriptor(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))) };
}

std::optional<ChildEnd> reap(pid_t pid, bool block)
{
    int waitStatus = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &waitStatus, block ? 0 : WNOHANG);
        if (done == pid)
            return terminationStatus(waitStatus);
        if (done == 0)
            return std::nullopt;
        if (errno != EINTR)
            return ChildEnd { -1, false }; // not our child any more: nothing left to wait for
    }
}

void leaveBehind(pid_t pid)
{
    std::thread([pid] { reap(pid, true); }).detach();
}

std::optional<ChildEnd> reapWithin(pid_t pid, std::chrono::milliseconds wait)
{
    const auto until = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (auto end = reap(pid, false))
            return end;
        if (std::chrono::steady_clock::now() >= until)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    leaveBehind(pid);
    return std::nullopt;
}

void signalGroup(pid_t pid, int signalNumber)
{
    if (::kill(-pid, signalNumber) != 0)
        ::kill(pid, signalNumber);
}

} // namespace zt3
