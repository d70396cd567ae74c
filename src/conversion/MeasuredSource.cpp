#include "MeasuredSource.h"

#include "ConversionCancelled.h"
#include "core/AppError.h"
#include "core/FileIO.h"
#include "core/PlatformError.h"
#include "core/WithinDeadline.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <system_error>
#include <utility>

namespace zt3 {

// What the reading thread found; the descriptor goes with it unless taken.
struct SourceReading {
    int fd = -1;
    struct stat status {};
    InspectedMedia media {};
    ~SourceReading()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

namespace {
    int openSource(const std::filesystem::path& path)
    {
        try {
            return openRegularFile(path);
        } catch (const std::system_error&) {
            throw AppError(ErrorKind::cannotReadFile);
        }
    }

    struct stat statusOf(int fd)
    {
        struct stat status {};
        if (::fstat(fd, &status) != 0)
            throwPlatformError(errno, descriptorPath(fd).string());
        return status;
    }

    // How long opening the source, and then measuring it, may take. Measuring reads a GIF
    // whole, so its time grows with the file, at a rate far below any disk's.
    constexpr std::chrono::milliseconds openingDeadline { 10'000 };
    std::chrono::milliseconds measuringDeadline(off_t size)
    {
        constexpr std::int64_t bytesPerMillisecond = 10'000; // 10 MB a second
        return openingDeadline + std::chrono::milliseconds(std::max<off_t>(size, 0) / bytesPerMillisecond);
    }

    // Each step has a deadline; the reading the steps share outlives one left behind.
    std::shared_ptr<SourceReading> readSource(const std::filesystem::path& path, const std::stop_token& stop)
    {
        auto reading = std::make_shared<SourceReading>();
        const bool opened = runWithinDeadline(
            [reading, path] {
                reading->fd = openSource(path);
                reading->status = statusOf(reading->fd);
            },
            openingDeadline, ErrorKind::sourceStalled, stop);
        if (!opened)
            throw ConversionCancelled();
        if (!runWithinDeadline([reading] { reading->media = inspectOpenedMedia(reading->fd); },
                measuringDeadline(reading->status.st_size), ErrorKind::sourceStalled, stop))
            throw ConversionCancelled();
        return reading;
    }
}

MeasuredSource::MeasuredSource(const std::filesystem::path& path, const std::stop_token& stop)
    : MeasuredSource(readSource(path, stop))
{
}

MeasuredSource::MeasuredSource(const std::shared_ptr<SourceReading>& reading)
    : file_(std::exchange(reading->fd, -1))
    , measured_(reading->status)
    , media_(std::move(reading->media))
{
}

void MeasuredSource::requireUnchanged() const
{
    const struct stat now = statusOf(file_.fd());
    if (now.st_size != measured_.st_size || now.st_mtim.tv_sec != measured_.st_mtim.tv_sec
        || now.st_mtim.tv_nsec != measured_.st_mtim.tv_nsec)
        throw AppError(ErrorKind::sourceChanged);
}

} // namespace zt3
