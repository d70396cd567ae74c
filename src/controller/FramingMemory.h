#pragma once

#include "conversion/Framing.h"

#include <cstddef>
#include <filesystem>
#include <optional>

namespace zt3 {

// Which picture a framing belongs to: its path as it was opened and its size in pixels,
// so that another picture later saved under the same path with another size does not
// inherit a focus and zoom that mean nothing for it.
struct MaterialKey {
    std::filesystem::path source;
    int width = 0;
    int height = 0;
};

// The most pictures remembered; remembering one more forgets the one remembered longest ago.
inline constexpr std::size_t maximumRememberedFramings = 200;
// A framings file larger than this is not read at all; writing drops the oldest entries
// until the file fits, so that long paths never make the whole memory unreadable.
inline constexpr std::size_t framingsFileLimit = 1024 * 1024;

// The framing last remembered for `key` in the workspace, if its path and size match.
// Never throws: a missing, unreadable or oversized file remembers nothing, a malformed
// one still gives each entry that parses on its own, and an entry with a wrong type or a
// value out of range is passed over alone.
std::optional<Framing> rememberedFraming(const std::filesystem::path& workspace, const MaterialKey& key);

// Remembers `framing` for `key`, replacing what was remembered for its path; the default
// framing forgets the path instead. The file is replaced in one step (the workspace is
// made if missing); a failure to write throws and leaves the old file as it was. A file
// that was read but could not be read whole is first moved aside as framings.json.bad (replacing an
// older one, and logged), so the new file holds its readable entries and nothing is
// lost silently. A framing outside its ranges (zoom, focus, not finite) is refused with
// std::invalid_argument.
void rememberFraming(const std::filesystem::path& workspace, const MaterialKey& key, const Framing& framing);

} // namespace zt3
