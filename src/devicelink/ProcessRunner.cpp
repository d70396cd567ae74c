#include "ProcessRunner.h"

#include "core/PlatformError.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

extern char** environ;

namespace zt3 {

namespace {

    enum class SequenceKind { complete, invalid, incomplete };

    struct Sequence {
        SequenceKind kind;
        std::size_t length; // bytes taken: the character, the invalid part, or the incomplete start
    };

    // The UTF-8 sequence at the start of [p, end). An invalid one is its longest prefix that
    // could have begun a character (at least one byte), so it becomes a single U+FFFD.
    Sequence examine(const unsigned char* p, const unsigned char* end)
    {
        const unsigned char lead = *p;
        if (lead < 0x80)
            return { SequenceKind::complete, 1 };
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
            return { SequenceKind::invalid, 1 };
        }
        for (std::size_t index = 1; index < length; ++index) {
            if (p + index == end)
                return { SequenceKind::incomplete, index };
            if (p[index] < (index == 1 ? low : 0x80) || p[index] > (index == 1 ? high : 0xBF))
                return { SequenceKind::invalid, index };
        }
        return { SequenceKind::complete, length };
    }

    constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

} // namespace

bool isValidUTF8(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p < end) {
        const auto sequence = examine(p, end);
        if (sequence.kind != SequenceKind::complete)
            return false;
        p += sequence.length;
    }
    return true;
}

std::string UTF8Repair::feed(std::string_view bytes)
{
    std::string text;
    feed(bytes, text);
    return text;
}

void UTF8Repair::feed(std::string_view bytes, std::string& text)
{
    // At most three bytes wait between pieces, so joining them costs no more than the piece.
    std::string joined;
    if (!pending_.empty()) {
        joined = std::move(pending_);
        joined.append(bytes);
        bytes = joined;
    }
    pending_.clear();
    text.reserve(text.size() + bytes.size());
    const auto* const begin = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = begin + bytes.size();
    const auto* run = begin; // start of the valid bytes not yet copied
    const auto* p = begin;
    while (p < end) {
        // Plain ASCII, the bulk of a tool's output, is passed over eight bytes at a time.
        for (std::uint64_t word; end - p >= 8; p += 8) {
            std::memcpy(&word, p, 8);
            if (word & 0x8080808080808080ULL)
                break;
        }
        if (p == end)
            break;
        const auto sequence = examine(p, end);
        if (sequence.kind == SequenceKind::complete) {
            p += sequence.length;
            continue;
        }
        text.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
        if (sequence.kind == SequenceKind::incomplete) {
            pending_.assign(reinterpret_cast<const char*>(p), static_cast<std::size_t>(end - p));
            return;
        }
        text.append(replacementCharacter);
        p += sequence.length;
        run = p;
    }
    text.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
}

std::string UTF8Repair::finish()
{
    if (pending_.empty())
        return {};
    pending_.clear();
    return std::string(replacementCharacter);
}

std::string_view lastBytes(std::string_view text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    std::size_t start = text.size() - maxBytes;
    while (start < text.size() && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
        ++start;
    return text.substr(start);
}

namespace {

    using Clock = std::chrono::steady_clock;
    using namespace std::chrono_literals;

    constexpr std::size_t readChunk = 1 << 18;
    // After the child has exited, a helper it left behind may still hold the pipe open.
    constexpr auto drainAfterExit = 1s;
    // Between asking a stopped child to terminate and killing it.
    constexpr auto terminationGrace = 3s;
    // A memory file cannot be polled for new data, and without a pidfd neither can the exit.
    constexpr auto pollingTick = 50ms;
    // Read parts of the memory file are given back in steps of this size.
    constexpr off_t releaseStep = 1 << 20;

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
        void reset(int fd = -1)
        {
            if (fd_ >= 0)
                ::close(fd_);
            fd_ = fd;
        }

    private:
        int fd_;
    };

    ssize_t readRetrying(int fd, void* data, std::size_t size)
    {
        for (;;) {
            const ssize_t count = ::read(fd, data, size);
            if (count >= 0 || errno != EINTR)
                return count;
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

    struct ChildEnd {
        int status;
        bool signaled;
    };

    ChildEnd terminationStatus(int waitStatus)
    {
        if (WIFEXITED(waitStatus))
            return { WEXITSTATUS(waitStatus), false };
        if (WIFSIGNALED(waitStatus))
            return { WTERMSIG(waitStatus), true };
        return { waitStatus, false };
    }

    // The child's status once it has exited; with `block`, waits for that.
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

    // The child leads a process group of its own, so helpers it started get the signal too.
    void signalGroup(pid_t pid, int signalNumber)
    {
        if (::kill(-pid, signalNumber) != 0)
            ::kill(pid, signalNumber);
    }

    struct ChildSetup {
        int input;
        int output;
        int errorReport; // receives errno when exec fails
        bool outlivesUs;
        pid_t parent;
    };

    // Between fork and exec only async-signal-safe calls are made.
    [[noreturn]] void becomeChild(const ChildSetup& setup, const char* path, char* const* argv, char* const* envp)
    {
        // The parent may block or handle signals, or ignore some; the child starts clean.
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
        if (::dup2(setup.input, STDIN_FILENO) < 0 || ::dup2(setup.output, STDOUT_FILENO) < 0
            || ::dup2(setup.output, STDERR_FILENO) < 0) {
            const int error = errno;
            [[maybe_unused]] const auto written = ::write(setup.errorReport, &error, sizeof error);
            ::_exit(127);
        }
        // Descriptors another part of the program opened without close-on-exec stay with us.
        ::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
        ::execve(path, argv, envp);
        const int error = errno;
        [[maybe_unused]] const auto written = ::write(setup.errorReport, &error, sizeof error);
        ::_exit(127);
    }

    // Turns the child's bytes into text for the callback and the kept tail, and notes the
    // time of the last progress.
    class OutputCollector {
    public:
        OutputCollector(const ProcessOptions& options, Clock::time_point start)
            : options_(options)
            , lastProgress_(start)
        {
        }

        void bytes(std::string_view data)
        {
            // One buffer for every piece: a fresh one per read would cost page faults per read.
            piece_.clear();
            repair_.feed(data, piece_);
            deliver(piece_);
        }
        void finish() { deliver(repair_.finish()); }
        Clock::time_point lastProgress() const { return lastProgress_; }
        std::string kept() const { return std::string(lastBytes(kept_, options_.keptOutputBytes)); }

    private:
        void deliver(const std::string& text)
        {
            if (text.empty())
                return;
            kept_.append(text);
            // Cutting only when twice the limit is reached keeps the copying linear.
            if (kept_.size() > 2 * options_.keptOutputBytes + readChunk)
                kept_.erase(0, kept_.size() - lastBytes(kept_, options_.keptOutputBytes).size());
            if (options_.onOutput)
                options_.onOutput(text);
            if (!options_.showsProgress || options_.showsProgress(text))
                lastProgress_ = Clock::now();
        }

        const ProcessOptions& options_;
        UTF8Repair repair_;
        std::string piece_;
        std::string kept_;
        Clock::time_point lastProgress_;
    };

    // Reads what the child has added to its memory file and gives back the memory of what
    // has been read, so that a long or chatty run stays small.
    void readMemoryFile(int fd, off_t& offset, off_t& released, std::string& chunk, OutputCollector& collector)
    {
        for (int reads = 0; reads < 64; ++reads) {
            const ssize_t count = ::pread(fd, chunk.data(), chunk.size(), offset);
            if (count <= 0)
                break;
            offset += count;
            collector.bytes(std::string_view(chunk.data(), static_cast<std::size_t>(count)));
        }
        const off_t releasable = offset / releaseStep * releaseStep;
        if (releasable > released
            && ::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, released, releasable - released) == 0)
            released = releasable;
    }

    int millisecondsUntil(Clock::time_point deadline, Clock::time_point now)
    {
        if (deadline == Clock::time_point::max())
            return -1;
        if (deadline <= now)
            return 0;
        // Rounded up, so that a wake-up never comes just before the deadline.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
        return static_cast<int>(std::min<std::int64_t>(wait, INT_MAX));
    }

} // namespace

ProcessResult runProcess(const std::string& executable, const std::vector<std::string>& arguments,
    const ProcessOptions& options)
{
    std::vector<std::string> argvTexts { executable };
    argvTexts.insert(argvTexts.end(), arguments.begin(), arguments.end());
    auto argv = pointers(argvTexts);
    std::vector<std::string> envTexts;
    std::vector<char*> envp;
    if (options.environment) {
        envTexts = mergedEnvironment(*options.environment);
        envp = pointers(envTexts);
    }

    // Everything is close-on-exec from the start: a child started at the same moment by
    // another thread must never hold this run's descriptors.
    FileDescriptor input(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (input.get() < 0)
        throwPlatformError(errno, "/dev/null");
    FileDescriptor readEnd;
    FileDescriptor writeEnd;
    if (options.outlivesUs) {
        // A file outlives us where a pipe would break; the child and we share it.
        readEnd.reset(::memfd_create("zt3-child-output", MFD_CLOEXEC));
        if (readEnd.get() < 0)
            throwPlatformError(errno, executable);
        writeEnd.reset(::fcntl(readEnd.get(), F_DUPFD_CLOEXEC, 0));
        if (writeEnd.get() < 0)
            throwPlatformError(errno, executable);
    } else {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            throwPlatformError(errno, executable);
        readEnd.reset(ends[0]);
        writeEnd.reset(ends[1]);
        // A larger pipe means fewer, larger reads for a chatty child; the default also works.
        ::fcntl(readEnd.get(), F_SETPIPE_SZ, 1 << 20);
    }
    int reportEnds[2];
    if (::pipe2(reportEnds, O_CLOEXEC) != 0)
        throwPlatformError(errno, executable);
    FileDescriptor reportRead(reportEnds[0]);
    FileDescriptor reportWrite(reportEnds[1]);

    const ChildSetup setup { input.get(), writeEnd.get(), reportWrite.get(), options.outlivesUs, ::getpid() };
    char* const* environment = options.environment ? envp.data() : environ;
    const pid_t pid = ::fork();
    if (pid < 0)
        throwPlatformError(errno, executable);
    if (pid == 0)
        becomeChild(setup, executable.c_str(), argv.data(), environment);

    // Only the child may hold the write ends now, so the pipes end when the child does.
    writeEnd.reset();
    reportWrite.reset();
    int startError = 0;
    if (readRetrying(reportRead.get(), &startError, sizeof startError) == static_cast<ssize_t>(sizeof startError)) {
        reap(pid, true);
        throwPlatformError(startError, executable);
    }
    if (!options.outlivesUs)
        ::setpgid(pid, pid); // as the child does itself, so that signalGroup works from now on
    FileDescriptor exitWatch(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));

    const auto start = Clock::now();
    const bool pipeOutput = !options.outlivesUs;
    OutputCollector collector(options, start);
    std::string chunk(readChunk, '\0');
    off_t fileOffset = 0;
    off_t fileReleased = 0;
    bool outputOpen = true;
    std::optional<ChildEnd> status;
    std::optional<ProcessEnd> stopReason;
    auto killAt = Clock::time_point::max();
    auto drainUntil = Clock::time_point::max();

    for (;;) {
        if (!pipeOutput && outputOpen) {
            readMemoryFile(readEnd.get(), fileOffset, fileReleased, chunk, collector);
            // The last read after the exit: anything a helper writes later is not ours.
            if (status)
                outputOpen = false;
        }
        const auto now = Clock::now();
        if (!status && (status = reap(pid, false))) {
            drainUntil = now + drainAfterExit;
            continue; // a memory file is read once more
        }
        if (status && (!outputOpen || now >= drainUntil))
            break;

        auto wakeAt = drainUntil;
        if (!status) {
            if (!stopReason) {
                const auto timeoutAt = options.timeout ? start + *options.timeout : Clock::time_point::max();
                const auto stallAt
                    = options.stallTimeout ? collector.lastProgress() + *options.stallTimeout : Clock::time_point::max();
                if (now >= timeoutAt || now >= stallAt) {
                    stopReason = now >= timeoutAt ? ProcessEnd::timedOut : ProcessEnd::stalled;
                    signalGroup(pid, SIGTERM);
                    killAt = now + terminationGrace;
                }
                wakeAt = std::min(timeoutAt, stallAt);
            } else if (now >= killAt) {
                signalGroup(pid, SIGKILL);
                killAt = Clock::time_point::max();
            }
            if (stopReason)
                wakeAt = killAt;
            if (!pipeOutput || exitWatch.get() < 0)
                wakeAt = std::min(wakeAt, now + pollingTick);
        }

        pollfd watched[2];
        nfds_t count = 0;
        if (pipeOutput && outputOpen)
            watched[count++] = { readEnd.get(), POLLIN, 0 };
        if (!status && exitWatch.get() >= 0)
            watched[count++] = { exitWatch.get(), POLLIN, 0 };
        // A failed wait (only EINTR in practice) is one more turn of the loop.
        if (::poll(watched, count, millisecondsUntil(wakeAt, now)) < 0)
            continue;
        if (pipeOutput && outputOpen && watched[0].revents != 0) {
            const ssize_t read = readRetrying(readEnd.get(), chunk.data(), chunk.size());
            if (read > 0)
                collector.bytes(std::string_view(chunk.data(), static_cast<std::size_t>(read)));
            else
                outputOpen = false;
        }
    }
    collector.finish();

    ProcessResult result;
    result.status = status->status;
    result.signaled = status->signaled;
    result.output = collector.kept();
    result.end = stopReason.value_or(ProcessEnd::exited);
    return result;
}

ProcessResult runProcess(const std::string& executable, const std::vector<std::string>& arguments,
    const std::optional<Environment>& environment, const OutputCallback& onOutput)
{
    ProcessOptions options;
    options.environment = environment;
    options.onOutput = onOutput;
    return runProcess(executable, arguments, options);
}

} // namespace zt3
