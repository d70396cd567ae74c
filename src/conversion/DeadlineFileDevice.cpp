#include "DeadlineFileDevice.h"

#include "ConversionCancelled.h"
#include "core/AppError.h"
#include "core/FileIO.h"
#include "core/WithinDeadline.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>

namespace zt3 {

namespace {
    // The most one read asks of the file: a reader that wants the whole file (WebP's
    // does) gets it a piece at a time, and only a piece is ever held twice.
    constexpr std::uint64_t largestRead = 1024 * 1024;
}

DeadlineFileDevice::DeadlineFileDevice(int fd, std::shared_ptr<const void> keeper, std::uint64_t size,
    std::chrono::steady_clock::time_point deadline, std::stop_token stop)
    : fd_(fd)
    , keeper_(std::move(keeper))
    , size_(size)
    , deadline_(deadline)
    , stop_(std::move(stop))
{
    open(QIODevice::ReadOnly);
}

bool DeadlineFileDevice::seek(qint64 position)
{
    if (!QIODevice::seek(position))
        return false;
    offset_ = static_cast<std::uint64_t>(position);
    return true;
}

qint64 DeadlineFileDevice::readData(char* data, qint64 maxSize)
{
    if (interruption_ != Interruption::none)
        return -1;
    if (offset_ >= size_ || maxSize <= 0)
        return 0;
    const std::uint64_t count = std::min({ static_cast<std::uint64_t>(maxSize), size_ - offset_, largestRead });
    if (stop_.stop_requested()) {
        interruption_ = Interruption::stopped;
        return -1;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
    if (left <= std::chrono::milliseconds::zero()) {
        interruption_ = Interruption::stalled;
        return -1;
    }
    // The piece belongs to the reading thread as much as to this one: it may outlive the wait.
    auto piece = std::make_shared<std::string>();
    try {
        const bool read = runWithinDeadline(
            [piece, keeper = keeper_, fd = fd_, at = offset_, count] {
                *piece = readFileAt(fd, at, static_cast<std::size_t>(count), "");
            },
            left, ErrorKind::sourceStalled, stop_);
        if (!read) {
            interruption_ = Interruption::stopped;
            return -1;
        }
    } catch (const AppError&) {
        interruption_ = Interruption::stalled;
        return -1;
    } catch (const std::system_error&) {
        return -1;
    }
    std::memcpy(data, piece->data(), piece->size());
    offset_ += piece->size();
    return static_cast<qint64>(piece->size());
}

void DeadlineFileDevice::requireUninterrupted() const
{
    if (interruption_ == Interruption::stalled)
        throw AppError(ErrorKind::sourceStalled);
    if (interruption_ == Interruption::stopped)
        throw ConversionCancelled();
}

} // namespace zt3
