#pragma once

#include <filesystem>
#include <string_view>

namespace zt3 {

// A name reserved by an empty file before the work that fills it starts. A hidden
// marker, ".zt3-claim-" + the name, is written beside it first and removed once the
// claim is settled, so a claim that was never filled is known by construction: by the
// step that failed, at once, and by the next start after a kill.
inline constexpr std::string_view claimMarkerPrefix = ".zt3-claim-";

// Creates the marker, then `path` exclusively. True when this call made `path`; false,
// with no marker left, when something is there already. Failures are platform errors.
bool claimOutputFile(const std::filesystem::path& path);

// Ends the claim on `path`, if there is one: unless `filled`, the claimed file goes when
// it is still empty; the marker goes either way. Never throws.
void settleClaim(const std::filesystem::path& path, bool filled) noexcept;

// The marker of the claim on `path`.
std::filesystem::path claimMarkerOf(const std::filesystem::path& path);

} // namespace zt3
