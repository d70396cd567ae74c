#pragma once

#include "Inspection.h"
#include "core/OpenedFile.h"

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <stop_token>

namespace zt3 {

struct SourceReading;

// The source of a conversion, opened once and measured through that descriptor; every
// decoder then reads the very same file through readerPath(), so a file put in its place
// meanwhile is never decoded, and the size limit and the reported size hold. Opening and
// measuring run on a thread a stalled mount may keep, each with a deadline: past it the
// AppError ErrorKind::sourceStalled. A picture left to Qt's image readers is measured by
// them on the calling thread (reading the file, still, on such threads), so a
// MeasuredSource is made on a thread that Qt knows: the main thread or a QThread. A source that cannot be opened, or is no regular file,
// is the AppError ErrorKind::cannotReadFile; inspection's own errors pass through.
class MeasuredSource {
public:
    // Once `stop` is requested, a step still waited for is left and ConversionCancelled
    // is thrown.
    explicit MeasuredSource(const std::filesystem::path& path, const std::stop_token& stop = {});

    const InspectedMedia& media() const { return media_; }
    int fd() const { return file_.fd(); }
    // The name under which a child handed fd() reads the file (see ProcessOptions).
    std::filesystem::path readerPath() const { return descriptorPath(file_.fd()); }
    // Throws the AppError ErrorKind::sourceChanged when the file was rewritten in place (its
    // size or modification time changed) since it was measured.
    void requireUnchanged() const;

private:
    explicit MeasuredSource(const std::shared_ptr<SourceReading>& reading);
    OpenedFile file_;
    struct stat measured_;
    InspectedMedia media_;
};

} // namespace zt3
