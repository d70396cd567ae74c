#pragma once

#include "core/OrientationCompensation.h"
#include "core/ScreenProfile.h"

#include <filesystem>

namespace zt3 {

// The files of one conversion in the generated folder, all named after one stem
// (the time stamp, with "-2", "-3" ... when that stamp is taken already):
//   animation-<layout>-<stem>.bin, preview-<layout>-<stem>.gif and
//   preview-<layout>-<stem>-orientation-<n>.gif for n = 1, 2, 3.
struct ConversionFiles {
    std::filesystem::path animation;
    std::filesystem::path preview;
    std::filesystem::path orientedPreview(OrientationCompensation orientation) const;
};

// Claims a stem that no other conversion, in this workbench or another, can take: the
// animation file is created exclusively (empty until the conversion fills it), and a
// stem whose previews exist already is passed over.
ConversionFiles claimConversionFiles(const std::filesystem::path& folder, const ScreenProfile& profile);

// Claims "burn-<n>-<stem>.bin" for the compensated copy that a burn sends, the same way.
std::filesystem::path claimBurnCopy(const std::filesystem::path& folder, OrientationCompensation orientation);

// What a conversion or a burn that was killed left behind: temporary files of atomic
// writes, intermediates, and every file of a conversion whose set is not complete (an
// animation of the wrong size, a preview missing or cut short), and burn copies of the
// wrong size. Complete sets and files of other names stay. Only for a workbench that holds
// the workspace, before it starts any work.
void removeLeftoversOfKilledRuns(const std::filesystem::path& folder, const ScreenProfile& profile);

} // namespace zt3
