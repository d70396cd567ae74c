/*
 * Runs findSourceDamage on a detached thread that shares with its owner only a block both hold, so
 * either may end first. The thread stores its result or exception under the lock and marks it
 * done; result() waits for that with a deadline and the caller's stop token.
 */
#include "SourceDamageCheck.h"

#include "ConversionCancelled.h"
#include "MeasuredSource.h"
#include "core/AppError.h"
#include "core/OpenedFile.h"
#include "core/PlatformError.h"

#include <fcntl.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace zt3 {

struct SourceDamageCheck::Shared {
    explicit Shared(int fd)
        : file(fd)
    {
    }
    OpenedFile file;
    std::atomic<bool> stop = false;
    std::mutex lock;
    std::condition_variable_any ended;
    bool done = false;
    std::optional<SourceDamage> found;
    std::exception_ptr error;
};

SourceDamageCheck::SourceDamageCheck(const MeasuredSource& source)
{
    // The thread gets a descriptor of its own, close-on-exec, so the owner may close the source's
    // descriptor while the thread still reads.
    const int fd = ::fcntl(source.fd(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        throwPlatformError(errno, "");
    shared_ = std::make_shared<Shared>(fd);
    std::thread([shared = shared_, media = source.media()] {
        std::optional<SourceDamage> found;
        std::exception_ptr error;
        try {
            found = findSourceDamage(shared->file.fd(), media, shared->stop);
        } catch (...) {
            error = std::current_exception();
        }
        const std::lock_guard guard(shared->lock);
        shared->found = found;
        shared->error = error;
        shared->done = true;
        shared->ended.notify_all();
    }).detach();
}

SourceDamageCheck::~SourceDamageCheck()
{
    // This only asks the thread to stop; it is not joined, since its read may never return.
    shared_->stop = true;
}

std::optional<SourceDamage> SourceDamageCheck::result(std::chrono::milliseconds deadline, const std::stop_token& stop)
{
    std::unique_lock guard(shared_->lock);
    if (!shared_->ended.wait_for(guard, stop, deadline, [&] { return shared_->done; })) {
        if (stop.stop_requested())
            throw ConversionCancelled();
        throw AppError(ErrorKind::sourceStalled);
    }
    if (shared_->error)
        std::rethrow_exception(shared_->error);
    return shared_->found;
}

} // namespace zt3
