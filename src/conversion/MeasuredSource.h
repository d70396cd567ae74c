#pragma once

#include "Inspection.h"
#include "core/ChildProcess.h"
#include "core/OpenedFile.h"

#include <filesystem>
#include <stop_token>

namespace zt3 {

// The source of a conversion, copied into memory once (copySource) and measured there;
// every decoder then reads the very same bytes through fd() or readerPath(), so a file
// put in its place, or rewritten, meanwhile is never decoded, the size limit and the
// reported size hold, and no step after the copy waits on the source's mount. Copying
// has deadlines (past them the AppError ErrorKind::sourceStalled) and its own errors
// (see copySource); inspection's errors pass through, noImageInFile for a long file
// whose start is that of no picture even before it is copied whole. A picture left to
// Qt's image readers is measured by them on the calling thread, so a MeasuredSource is
// made on a thread that Qt knows: the main thread or a QThread.
class MeasuredSource {
public:
    // Once `stop` is requested while the source is copied, ConversionCancelled is thrown.
    explicit MeasuredSource(const std::filesystem::path& path, const std::stop_token& stop = {});

    const InspectedMedia& media() const { return media_; }
    int fd() const { return bytes_.get(); }
    // The name under which a child handed fd() reads the bytes (see ProcessOptions).
    std::filesystem::path readerPath() const { return descriptorPath(bytes_.get()); }

private:
    FileDescriptor bytes_;
    InspectedMedia media_;
};

} // namespace zt3
