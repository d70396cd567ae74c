#pragma once

// The output arrives as repaired UTF-8, cut by lastBytes; callers that look at it use both.
#include "core/UTF8Repair.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace zt3 {

// How a run ended: the child exited by itself, or the runner stopped it.
enum class ProcessEnd {
    exited,
    timedOut, // the overall timeout passed
    stalled,  // no progress within the stall timeout
    idle,     // no processor time used within the idle timeout
    outOfProcessorTime, // the processor time limit was used up
    stopped,  // ProcessOptions::stop was requested; the child was killed at once
};

struct ProcessResult {
    int status = 0;     // exit status, or the signal number when the child was killed
    bool signaled = false; // the child was killed by signal `status`
    std::string output; // the last ProcessOptions::keptOutputBytes of standard output and error, UTF-8
    ProcessEnd end = ProcessEnd::exited;
};

using OutputCallback = std::function<void(const std::string&)>;
using Environment = std::map<std::string, std::string>;

struct ProcessOptions {
    // Variables put in place of or beside the inherited ones.
    std::optional<Environment> environment;
    // Receives each piece of new text as it arrives, on the calling thread; joined, the pieces
    // are the whole output. A multi-byte character split between reads arrives whole.
    OutputCallback onOutput;
    // Only the end of the output is kept for the result, cut on a character boundary.
    std::size_t keptOutputBytes = 64 * 1024;
    // After this long the child is terminated, then killed (ProcessEnd::timedOut).
    std::optional<std::chrono::milliseconds> timeout;
    // When no progress is seen for this long the child is terminated, then killed
    // (ProcessEnd::stalled). Progress is any output, or, when showsProgress is set, a
    // piece of new text for which it returns true (it sees each piece right after onOutput).
    std::optional<std::chrono::milliseconds> stallTimeout;
    std::function<bool(const std::string& newText)> showsProgress;
    // Once the child has used this much processor time (user and system, its own and that
    // of the children it has waited for), it is terminated, then killed
    // (ProcessEnd::outOfProcessorTime). Unlike the timeout, the time it spends waiting for
    // a processor on a busy machine costs it nothing.
    std::optional<std::chrono::milliseconds> processorTimeLimit;
    // When the child uses no processor time at all for this long (blocked on a read that
    // never returns, say), it is terminated, then killed (ProcessEnd::idle).
    // Both are looked at every few tens of milliseconds, in /proc; where that cannot be
    // read they do not apply, so a run bounded by them alone still needs a timeout.
    std::optional<std::chrono::milliseconds> idleTimeout;
    // For a child that must finish once started, such as a flash write: it runs in a session
    // of its own (no hang-up from our terminal, no signal sent to our process group), ignores
    // SIGPIPE and SIGHUP, writes its output into an anonymous memory file instead of a pipe,
    // and is not killed when we die. Every other child is killed when we die.
    bool outlivesUs = false;
    // Once a stop is requested the child and its helpers are killed at once
    // (ProcessEnd::stopped); it is looked at every few tens of milliseconds.
    std::stop_token stop;
    // Descriptors of ours that the child inherits under the same numbers, so that it can
    // read the very file we opened (as /proc/self/fd/N). Every other one is closed for it.
    std::vector<int> sharedDescriptors;
};

// Runs a program to completion, without a shell, with /dev/null as standard input, and
// collects its standard output and standard error as one text. Bytes that are not valid
// UTF-8 become U+FFFD; the rest is kept. Throws a platform error naming the path when the
// program cannot be started; a non-zero status is returned, not thrown.
//
// Once the child has exited, its output is read for at most one more second, so that a
// helper left behind holding the output open cannot keep the caller waiting. Every byte is
// looked at a bounded number of times, so the work grows linearly with the output.
// The child is killed with the thread that calls this, which waits for the child anyway.
// A child killed for a limit or a stop that has still not ended two seconds later (held
// in a read from a mount that stopped answering, which even SIGKILL does not end) is left
// behind, reaped whenever it ends; the result says it was killed by SIGKILL.
ProcessResult runProcess(const std::string& executable, const std::vector<std::string>& arguments,
    const ProcessOptions& options);

ProcessResult runProcess(const std::string& executable, const std::vector<std::string>& arguments,
    const std::optional<Environment>& environment = std::nullopt, const OutputCallback& onOutput = {});

} // namespace zt3
