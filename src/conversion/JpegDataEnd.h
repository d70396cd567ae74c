#pragma once

#include "SourceDamage.h"

#include <atomic>
#include <optional>

namespace zt3 {

// Whether the JPEG open as `fd` ends before its picture data does. A file with its end
// marker after the first scan (any trailing bytes after it aside) is whole. Otherwise
// libjpeg decodes it, small, until its Huffman decoder needs bits the file no longer
// holds: a single-scan JPEG lacks every row from the first row of blocks it could not
// finish (SourceDamage::Kind::rowsMissing; nothing when every row was read), a
// progressive or otherwise multi-scan one just ends early (dataEndsEarly), as does one
// that libjpeg refuses. Nothing once `stop` is set.
std::optional<SourceDamage> missingJpegData(int fd, const std::atomic<bool>& stop);

} // namespace zt3
