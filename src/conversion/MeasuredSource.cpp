#include "MeasuredSource.h"

#include "ConversionCancelled.h"
#include "DeadlineFileDevice.h"
#include "core/AppError.h"
#include "core/FileIO.h"
#include "core/PlatformError.h"
#include "core/WithinDeadline.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

namespace zt3 {

// What the reading thread found; the descriptor goes with it unless taken.
struct SourceReading {
    int fd = -1;
    struct stat status {};
    std::optional<InspectedMedia> media;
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

    // Qt's image readers measure here, on the calling thread, which Qt knows; the file is
    // still read on threads of their own, within the same deadline.
    InspectedMedia inspectWithQtHere(const std::shared_ptr<SourceReading>& reading, const std::stop_token& stop)
    {
        const auto deadline = std::chrono::steady_clock::now() + measuringDeadline(reading->status.st_size);
        DeadlineFileDevice device(reading->fd, reading, static_cast<std::uint64_t>(std::max<off_t>(reading->status.st_size, 0)),
            deadline, stop);
        try {
            InspectedMedia media = inspectWithQtReaders(device);
            device.requireUninterrupted();
            return media;
        } catch (const AppError&) {
            device.requireUninterrupted();
            throw;
        }
    }

    // Each step has a deadline; the reading the steps share outlives one left behind.
    // No Qt object is made on a step's thread: Qt ties what it makes to the thread that
    // made it, and this one ends unknown to Qt.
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
        if (!runWithinDeadline([reading] { reading->media = inspectWithOwnReaders(reading->fd); },
                measuringDeadline(reading->status.st_size), ErrorKind::sourceStalled, stop))
            throw ConversionCancelled();
        if (!reading->media) {
            reading->media = inspectWithQtHere(reading, stop);
            if (!runWithinDeadline([reading] { standUpright(*reading->media, reading->fd); }, openingDeadline,
                    ErrorKind::sourceStalled, stop))
                throw ConversionCancelled();
        }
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
    , media_(std::move(*reading->media))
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
