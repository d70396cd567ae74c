#pragma once

#include "core/OrientationCompensation.h"
#include "core/ScreenProfile.h"

#include <filesystem>
#include <vector>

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
// animation file is claimed (OutputClaim: created exclusively, empty until the
// conversion fills it, which settles the claim), and a stem whose previews exist
// already is passed over.
ConversionFiles claimConversionFiles(const std::filesystem::path& folder, const ScreenProfile& profile);

// Claims "burn-<n>-<stem>.bin" for the compensated copy that a burn sends, the same way.
std::filesystem::path claimBurnCopy(const std::filesystem::path& folder, OrientationCompensation orientation);

// Removes what a conversion or a burn that was killed left half-made, known by how it
// was made: temporary files of atomic writes, intermediates, and claimed files that were
// never filled (empty, with their claim marker beside them). A set of files killed while
// it was put in place is first finished, forwards or backwards (CommitJournal.h), so that
// each conversion's files are its whole old or its whole new set; each set finished is
// logged with the name of its first file. Every file the steps
// finished stays, and so does everything else: copies, renamed files, incomplete sets.
// Each removal is logged with its name; the removed paths are returned. Only for a
// workbench that holds the workspace, before it starts any work.
std::vector<std::filesystem::path> removeLeftoversOfKilledRuns(const std::filesystem::path& folder);

} // namespace zt3
