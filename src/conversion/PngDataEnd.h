#pragma once

#include "SourceDamage.h"

#include <atomic>
#include <optional>

namespace zt3 {

// Whether the PNG open as `fd` holds fewer image rows than its header declares: its
// image data chunks are inflated (into a small buffer, never kept) until the stream or
// the chunks end. ffmpeg gives a picture of such a file when an end chunk follows the
// short data. A plain picture lacks the rows after the last whole one
// (SourceDamage::Kind::rowsMissing), an interlaced one just ends early (dataEndsEarly).
// Nothing for a file whose rows are all there, and once `stop` is set.
std::optional<SourceDamage> missingPngData(int fd, const std::atomic<bool>& stop);

} // namespace zt3
