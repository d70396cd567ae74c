/*
 * Runs a step on a detached thread and waits, under a lock, until it records completion, the
 * deadline passes or a stop is requested.
 */
#include "WithinDeadline.h"

#include "AppError.h"

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace zt3 {

namespace {
    struct Outcome {
        std::mutex lock;
        std::condition_variable_any ended;
        bool done = false;
        std::exception_ptr error;
    };
}

bool runWithinDeadline(std::function<void()> step, std::chrono::milliseconds deadline, ErrorKind timedOut,
    std::stop_token stop)
{
    // Shared, so a thread left running past the deadline or a stop still writes to live memory
    // after this returns.
    auto outcome = std::make_shared<Outcome>();
    std::thread([outcome, step = std::move(step)] {
        std::exception_ptr error;
        try {
            step();
        } catch (...) {
            error = std::current_exception();
        }
        const std::lock_guard guard(outcome->lock);
        outcome->error = error;
        outcome->done = true;
        outcome->ended.notify_all();
    }).detach();

    std::unique_lock guard(outcome->lock);
    // False means the deadline passed or stop was requested while done was still unset.
    if (!outcome->ended.wait_for(guard, stop, deadline, [&] { return outcome->done; })) {
        if (stop.stop_requested())
            return false;
        throw AppError(timedOut);
    }
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    return true;
}

} // namespace zt3
