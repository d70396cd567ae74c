#include "ProcessRunner.h"

#include "ChildProcess.h"
#include "ProcessorTime.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>

namespace zt3 {

namespace {

    using Clock = std::chrono::steady_clock;
    using namespace std::chrono_literals;

    constexpr std::size_t readChunk = 1 << 18;
    // After the child has exited, a helper it left behind may still hold the pipe open.
    constexpr auto drainAfterExit = 1s;
    // Between asking a stopped child to terminate and killing it.
    constexpr auto terminationGrace = 3s;
    // Between killing a child and leaving it behind when it has still not ended.
    constexpr auto leaveAfterKill = 2s;
    // A memory file cannot be polled for new data, and without a pidfd neither can the exit;
    // nothing wakes us when the child's processor time grows either.
    constexpr auto pollingTick = 50ms;
    // Read parts of the memory file are given back in steps of this size.
    constexpr off_t releaseStep = 1 << 20;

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

    // Watches one started child to its end: reads its output, stops it when a deadline
    // passes, and after its exit drains what is left for at most drainAfterExit.
    class Supervision {
    public:
        Supervision(StartedChild child, const ProcessOptions& options)
            : child_(std::move(child))
            , options_(options)
            , start_(Clock::now())
            , collector_(options, start_)
            , chunk_(readChunk, '\0')
            , lastProcessorProgress_(start_)
        {
            if (options_.processorTimeLimit || options_.idleTimeout) {
                processorClock_.emplace(child_.pid);
                nextProcessorLook_ = start_;
            }
        }

        ProcessResult run()
        {
            for (;;) {
                if (!readsPipe() && outputOpen_)
                    readMemoryFileOnce();
                const auto now = Clock::now();
                if (!status_ && (status_ = reap(child_.pid, false))) {
                    drainUntil_ = now + drainAfterExit;
                    continue; // a memory file is read once more
                }
                if (status_ && (!outputOpen_ || now >= drainUntil_))
                    break;
                if (!status_ && now >= leaveAt_) {
                    leave();
                    continue;
                }
                waitForEvents(status_ ? drainUntil_ : stopWhenDue(now), now);
            }
            collector_.finish();
            return { status_->status, status_->signaled, collector_.kept(), stopReason_.value_or(ProcessEnd::exited) };
        }

    private:
        void kill(Clock::time_point now)
        {
            signalGroup(child_.pid, SIGKILL);
            killAt_ = Clock::time_point::max();
            leaveAt_ = now + leaveAfterKill;
        }

        // Killed, yet not ended: held in a read that even SIGKILL does not end. Its end
        // is taken to be the kill, and whatever it still writes is not waited for.
        void leave()
        {
            leaveBehind(child_.pid);
            status_ = ChildEnd { SIGKILL, true };
            outputOpen_ = false;
        }

        // A child that outlives us writes into a memory file, every other one into a pipe.
        bool readsPipe() const { return !options_.outlivesUs; }

        void readMemoryFileOnce()
        {
            readMemoryFile(child_.output.get(), fileOffset_, fileReleased_, chunk_, collector_);
            // The last read after the exit: anything a helper writes later is not ours.
            if (status_)
                outputOpen_ = false;
        }

        // Kills the child at once when its stop is requested; asks it to end once one of
        // its limits has passed, kills it when it has not ended after terminationGrace; and
        // says when to look again.
        Clock::time_point stopWhenDue(Clock::time_point now)
        {
            auto wakeAt = Clock::time_point::max();
            if (!stopReason_ && options_.stop.stop_requested()) {
                stopReason_ = ProcessEnd::stopped;
                kill(now);
            } else if (!stopReason_) {
                const auto timeoutAt = options_.timeout ? start_ + *options_.timeout : Clock::time_point::max();
                const auto stallAt = options_.stallTimeout ? collector_.lastProgress() + *options_.stallTimeout
                                                           : Clock::time_point::max();
                watchProcessorTime(now);
                const auto idleAt = options_.idleTimeout ? lastProcessorProgress_ + *options_.idleTimeout
                                                         : Clock::time_point::max();
                if ((stopReason_ = limitPassed(now, timeoutAt, stallAt, idleAt))) {
                    signalGroup(child_.pid, SIGTERM);
                    killAt_ = now + terminationGrace;
                }
                wakeAt = std::min({ timeoutAt, stallAt, idleAt, nextProcessorLook_ });
            } else if (now >= killAt_) {
                kill(now);
            }
            if (stopReason_)
                wakeAt = std::min(killAt_, leaveAt_);
            // A stop request wakes nothing here, so it is looked at every tick.
            if (!readsPipe() || child_.exitWatch.get() < 0 || (options_.stop.stop_possible() && !stopReason_))
                wakeAt = std::min(wakeAt, now + pollingTick);
            return wakeAt;
        }

        // The limit that has passed, if any. Used-up processor time is named first, as the
        // most telling; a child that has stopped using any is idle before it is late.
        std::optional<ProcessEnd> limitPassed(Clock::time_point now, Clock::time_point timeoutAt,
            Clock::time_point stallAt, Clock::time_point idleAt) const
        {
            if (options_.processorTimeLimit && processorUsed_ >= *options_.processorTimeLimit)
                return ProcessEnd::outOfProcessorTime;
            if (now >= idleAt)
                return ProcessEnd::idle;
            if (now >= timeoutAt)
                return ProcessEnd::timedOut;
            if (now >= stallAt)
                return ProcessEnd::stalled;
            return std::nullopt;
        }

        // Reads the child's processor time once a tick, and notes when it last grew. What
        // cannot be measured is never held against the child.
        void watchProcessorTime(Clock::time_point now)
        {
            if (!processorClock_ || now < nextProcessorLook_)
                return;
            nextProcessorLook_ = now + pollingTick;
            const auto used = processorClock_->used();
            if (!used || *used > processorUsed_)
                lastProcessorProgress_ = now;
            if (used)
                processorUsed_ = *used;
        }

        // Sleeps until output arrives, the child exits or `wakeAt`, and reads the pipe once.
        void waitForEvents(Clock::time_point wakeAt, Clock::time_point now)
        {
            const bool watchesPipe = readsPipe() && outputOpen_;
            pollfd watched[2];
            nfds_t count = 0;
            if (watchesPipe)
                watched[count++] = { child_.output.get(), POLLIN, 0 };
            if (!status_ && child_.exitWatch.get() >= 0)
                watched[count++] = { child_.exitWatch.get(), POLLIN, 0 };
            // A failed wait (only EINTR in practice) is one more turn of the loop.
            if (::poll(watched, count, millisecondsUntil(wakeAt, now)) < 0)
                return;
            if (watchesPipe && watched[0].revents != 0) {
                const ssize_t read = readRetrying(child_.output.get(), chunk_.data(), chunk_.size());
                if (read > 0)
                    collector_.bytes(std::string_view(chunk_.data(), static_cast<std::size_t>(read)));
                else
                    outputOpen_ = false;
            }
        }

        StartedChild child_;
        const ProcessOptions& options_;
        const Clock::time_point start_;
        OutputCollector collector_;
        std::string chunk_;
        off_t fileOffset_ = 0;
        off_t fileReleased_ = 0;
        bool outputOpen_ = true;
        std::optional<ChildEnd> status_;
        std::optional<ProcessEnd> stopReason_;
        Clock::time_point killAt_ = Clock::time_point::max();
        Clock::time_point leaveAt_ = Clock::time_point::max();
        Clock::time_point drainUntil_ = Clock::time_point::max();
        std::optional<ProcessorClock> processorClock_; // only when a processor limit applies
        std::chrono::milliseconds processorUsed_ { 0 };
        Clock::time_point lastProcessorProgress_;
        Clock::time_point nextProcessorLook_ = Clock::time_point::max();
    };

} // namespace

ProcessResult runProcess(const std::string& executable, const std::vector<std::string>& arguments,
    const ProcessOptions& options)
{
    return Supervision(
        startChild(executable, arguments, options.environment, options.outlivesUs, options.sharedDescriptors), options)
        .run();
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
