#include "SourceCopy.h"

#include "ConversionCancelled.h"
#include "core/AppError.h"
#include "core/FileIO.h"
#include "core/PlatformError.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace zt3 {

namespace {

    using Clock = std::chrono::steady_clock;

    std::chrono::milliseconds copyingDeadline(off_t size, const SourceCopyLimits& limits)
    {
        return limits.silence
            + std::chrono::milliseconds(std::max<off_t>(size, 0) * 1000 / std::max<std::int64_t>(limits.bytesPerSecond, 1));
    }
    // The copy's growth and a stop request wake nothing, so they are looked at this often.
    constexpr std::chrono::milliseconds lookTick { 50 };
    // How long the reader, once done with, is waited for before it is left behind.
    constexpr std::chrono::milliseconds readerEnd { 100 };

    // What the reader says, once the source is opened and once it is copied. A write is
    // one piece on the pipe (it is shorter than PIPE_BUF), so a report arrives whole.
    struct Report {
        int readError = 0;  // opening, measuring or reading the source
        int writeError = 0; // writing the copy
        bool notRegular = false;
        bool changed = false;
        struct stat status {};
    };

    // The reader, from fork to _exit, makes async-signal-safe calls only: any other thread
    // of ours may have held a lock at the fork.
    void send(int reportEnd, const Report& report)
    {
        [[maybe_unused]] const auto written = ::write(reportEnd, &report, sizeof report);
    }

    [[noreturn]] void sendAndEnd(int reportEnd, const Report& report)
    {
        send(reportEnd, report);
        ::_exit(1);
    }

    [[noreturn]] void readFailed(int reportEnd)
    {
        Report report;
        report.readError = errno;
        sendAndEnd(reportEnd, report);
    }

    // Any other descriptor (another child's pipe, a file being written, our standard
    // output) would stay open for as long as the reader is held, and keep whoever waits
    // for its end waiting.
    void closeAllBut(int first, int second)
    {
        const auto low = static_cast<unsigned>(std::min(first, second));
        const auto high = static_cast<unsigned>(std::max(first, second));
        if (low > 0)
            ::syscall(SYS_close_range, 0U, low - 1, 0U);
        if (high > low + 1)
            ::syscall(SYS_close_range, low + 1, high - 1, 0U);
        ::syscall(SYS_close_range, high + 1, ~0U, 0U);
    }

    // Reads at most `size` bytes of `fd` into the copy, reporting (with an empty report)
    // once its first headBytes, or all of a shorter file, are there; returns how many
    // there were.
    off_t copyBytes(int fd, off_t size, int copy, int reportEnd)
    {
        static char buffer[1 << 16];
        off_t copied = 0;
        bool headSent = false;
        const auto sendHead = [&] {
            if (!headSent)
                send(reportEnd, Report {});
            headSent = true;
        };
        while (copied < size) {
            if (copied >= static_cast<off_t>(headBytes))
                sendHead();
            const ssize_t count = ::read(fd, buffer, static_cast<std::size_t>(std::min<off_t>(sizeof buffer, size - copied)));
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0)
                readFailed(reportEnd);
            if (count == 0)
                break;
            for (ssize_t written = 0; written < count;) {
                const ssize_t step = ::pwrite(copy, buffer + written, static_cast<std::size_t>(count - written), copied + written);
                if (step < 0 && errno == EINTR)
                    continue;
                if (step <= 0) {
                    Report report;
                    report.writeError = step < 0 ? errno : EIO;
                    sendAndEnd(reportEnd, report);
                }
                written += step;
            }
            copied += count;
        }
        sendHead();
        return copied;
    }

    // Only asks for the file's status, as stat(2) does, following links.
    [[noreturn]] void measureOnly(const char* path, int reportEnd)
    {
        Report measured;
        if (::stat(path, &measured.status) != 0)
            measured.readError = errno;
        send(reportEnd, measured);
        ::_exit(0);
    }

    // Copies the file into `copy`, or with none (-1), only measures it.
    [[noreturn]] void becomeReader(const char* path, int copy, int reportEnd, pid_t parent)
    {
        // Our end, not the read's, ends the reader: once its read returns, if ever.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(1);
        closeAllBut(copy < 0 ? reportEnd : copy, reportEnd);
        if (copy < 0)
            measureOnly(path, reportEnd);
        // O_NONBLOCK only so that opening a FIFO without a writer returns at once.
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            readFailed(reportEnd);
        Report opened;
        if (::fstat(fd, &opened.status) != 0)
            readFailed(reportEnd);
        if (!S_ISREG(opened.status.st_mode)) {
            opened.notRegular = true;
            sendAndEnd(reportEnd, opened);
        }
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
            readFailed(reportEnd);
        send(reportEnd, opened);

        const off_t copied = copyBytes(fd, opened.status.st_size, copy, reportEnd);
        Report done;
        if (::fstat(fd, &done.status) != 0)
            readFailed(reportEnd);
        done.changed = copied != opened.status.st_size || done.status.st_size != opened.status.st_size
            || done.status.st_mtim.tv_sec != opened.status.st_mtim.tv_sec
            || done.status.st_mtim.tv_nsec != opened.status.st_mtim.tv_nsec;
        send(reportEnd, done);
        ::_exit(0);
    }

    // The reader is killed once it is done with, and left behind if it does not end at once.
    class Reader {
    public:
        explicit Reader(pid_t pid)
            : pid_(pid)
        {
        }
        ~Reader()
        {
            ::kill(pid_, SIGKILL);
            (void)reapWithin(pid_, readerEnd);
        }
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;

    private:
        pid_t pid_;
    };

    // Starts the reader of `path` (becomeReader), whose reports come through `reportRead`.
    pid_t startReader(const std::filesystem::path& path, int copy, FileDescriptor& reportRead)
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            throwPlatformError(errno, path.string());
        reportRead.reset(ends[0]);
        const FileDescriptor reportWrite(ends[1]);
        const pid_t parent = ::getpid();
        const pid_t pid = ::fork();
        if (pid < 0)
            throwPlatformError(errno, path.string());
        if (pid == 0)
            becomeReader(path.c_str(), copy, reportWrite.get(), parent);
        return pid;
    }

    // How much the reader has copied: the size of a memory file, which nothing holds up
    // (none for a reader that copies nothing).
    off_t copiedSoFar(int copy)
    {
        if (copy < 0)
            return 0;
        struct stat status {};
        return ::fstat(copy, &status) == 0 ? status.st_size : 0;
    }

    // The reader's next report, waited for until `deadline`, or the stop, or until the
    // copy has gone `silence` without growing.
    Report awaitReport(int reportEnd, int copy, Clock::time_point deadline, std::chrono::milliseconds silence,
        const std::stop_token& stop)
    {
        off_t copied = copiedSoFar(copy);
        auto silentUntil = Clock::now() + silence;
        for (;;) {
            if (stop.stop_requested())
                throw ConversionCancelled();
            const auto now = Clock::now();
            if (const off_t size = copiedSoFar(copy); size > copied) {
                copied = size;
                silentUntil = now + silence;
            }
            const auto until = std::min(deadline, silentUntil);
            if (now >= until)
                throw AppError(ErrorKind::sourceStalled);
            const auto wait = std::min(std::chrono::ceil<std::chrono::milliseconds>(until - now), lookTick);
            pollfd watched { reportEnd, POLLIN, 0 };
            // A failed wait (only EINTR in practice) is one more turn of the loop.
            if (::poll(&watched, 1, static_cast<int>(wait.count())) <= 0)
                continue;
            Report report;
            // Ended without a word: killed by someone else.
            if (readRetrying(reportEnd, &report, sizeof report) != static_cast<ssize_t>(sizeof report))
                throw AppError(ErrorKind::cannotReadFile);
            return report;
        }
    }

    void requireNoError(const Report& report, const std::filesystem::path& path)
    {
        if (report.readError != 0 || report.notRegular)
            throw AppError(ErrorKind::cannotReadFile);
        if (report.writeError != 0)
            throwPlatformError(report.writeError, path.string());
    }

} // namespace

SourceCopy copySource(const std::filesystem::path& path, const std::stop_token& stop, const SourceCopyLimits& limits,
    const HeadCheck& checkHead)
{
    SourceCopy copy;
    copy.bytes.reset(::memfd_create("zt3-source", MFD_CLOEXEC));
    if (copy.bytes.get() < 0)
        throwPlatformError(errno, path.string());
    FileDescriptor reportRead;
    const Reader reader(startReader(path, copy.bytes.get(), reportRead));
    const Report opened
        = awaitReport(reportRead.get(), copy.bytes.get(), Clock::now() + limits.silence, limits.silence, stop);
    requireNoError(opened, path);
    const auto copyingUntil = Clock::now() + copyingDeadline(opened.status.st_size, limits);
    requireNoError(awaitReport(reportRead.get(), copy.bytes.get(), copyingUntil, limits.silence, stop), path);
    if (checkHead && opened.status.st_size > static_cast<off_t>(headBytes))
        checkHead(readFileAt(copy.bytes.get(), 0, headBytes, path));
    const Report copied = awaitReport(reportRead.get(), copy.bytes.get(), copyingUntil, limits.silence, stop);
    requireNoError(copied, path);
    if (copied.changed)
        throw AppError(ErrorKind::sourceChanged);
    copy.status = opened.status;
    return copy;
}

std::optional<struct stat> statusOfSource(
    const std::filesystem::path& path, const std::stop_token& stop, const SourceCopyLimits& limits)
{
    FileDescriptor reportRead;
    const Reader reader(startReader(path, -1, reportRead));
    const Report measured = awaitReport(reportRead.get(), -1, Clock::now() + limits.silence, limits.silence, stop);
    if (measured.readError != 0)
        return std::nullopt;
    return measured.status;
}

} // namespace zt3
