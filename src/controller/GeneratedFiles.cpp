#include "GeneratedFiles.h"

#include "Log.h"
#include "TimeStamp.h"
#include "conversion/IntermediateFile.h"
#include "core/CommitJournal.h"
#include "core/OutputClaim.h"
#include "core/PlatformError.h"
#include "texts/Texts.h"

#include <sys/stat.h>

#include <cerrno>
#include <regex>
#include <string>
#include <vector>

namespace zt3 {

namespace {

    // More files of one second than anyone makes; the bound only keeps the search finite.
    constexpr int maximumStemsPerStamp = 10'000;

    std::string layoutPrefix(const char* kind, const ScreenProfile& profile)
    {
        return std::string(kind) + "-" + std::string(profile.identifier) + "-";
    }

    ConversionFiles conversionFiles(const std::filesystem::path& folder, const ScreenProfile& profile,
        const std::string& stem)
    {
        return { folder / (layoutPrefix("animation", profile) + stem + ".bin"),
            folder / (layoutPrefix("preview", profile) + stem + ".gif") };
    }

    std::string stemFor(const std::string& stamp, int attempt)
    {
        return attempt == 1 ? stamp : stamp + "-" + std::to_string(attempt);
    }

    bool isPresent(const std::filesystem::path& path)
    {
        std::error_code error;
        return std::filesystem::exists(std::filesystem::symlink_status(path, error));
    }

    bool isEmptyFile(const std::filesystem::path& path)
    {
        struct stat status {};
        return ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size == 0;
    }

    // Names that only an unfinished step gives: an atomic write's temporary file ("." + a
    // generated file's name + "." + six random characters, with ".old" while it is put in
    // place) ...
    bool isCommitTemporaryName(const std::string& name)
    {
        static const std::regex temporary(R"(\.(animation|preview|burn)-.*\.[A-Za-z0-9]{6}(\.old)?)");
        return std::regex_match(name, temporary);
    }

    // ... and a conversion's intermediates.
    bool isIntermediateName(const std::string& name)
    {
        return name.starts_with(intermediateNamePrefix) && !name.starts_with(claimMarkerPrefix);
    }

    bool removeLogged(const std::filesystem::path& path, std::vector<std::filesystem::path>& removed)
    {
        std::error_code error;
        if (!std::filesystem::remove(path, error))
            return false;
        logLine(leftoverRemovedLogLine(QString::fromStdString(path.filename().string())));
        removed.push_back(path);
        return true;
    }

} // namespace

std::filesystem::path ConversionFiles::orientedPreview(OrientationCompensation orientation) const
{
    auto name = preview.stem().string();
    name += "-orientation-" + std::to_string(number(orientation)) + ".gif";
    return preview.parent_path() / name;
}

ConversionFiles claimConversionFiles(const std::filesystem::path& folder, const ScreenProfile& profile)
{
    const auto stamp = timeStamp();
    for (int attempt = 1; attempt <= maximumStemsPerStamp; ++attempt) {
        const auto files = conversionFiles(folder, profile, stemFor(stamp, attempt));
        bool previewTaken = isPresent(files.preview);
        for (const auto orientation : allOrientations)
            previewTaken = previewTaken || isPresent(files.orientedPreview(orientation));
        if (!previewTaken && claimOutputFile(files.animation))
            return files;
    }
    throwPlatformError(EEXIST, conversionFiles(folder, profile, stamp).animation.string());
}

std::filesystem::path claimBurnCopy(const std::filesystem::path& folder, OrientationCompensation orientation)
{
    const auto stamp = timeStamp();
    for (int attempt = 1; attempt <= maximumStemsPerStamp; ++attempt) {
        const auto path
            = folder / ("burn-" + std::to_string(number(orientation)) + "-" + stemFor(stamp, attempt) + ".bin");
        if (claimOutputFile(path))
            return path;
    }
    throwPlatformError(EEXIST, (folder / ("burn-" + stamp)).string());
}

std::vector<std::filesystem::path> removeLeftoversOfKilledRuns(const std::filesystem::path& folder)
{
    // A commit killed half-way is finished first, before its temporaries and the old
    // files' second names could be taken for leftovers; one that cannot be finished now
    // keeps them, since they may be the only whole set.
    std::vector<std::filesystem::path> finished;
    const bool commitsFinished = finishInterruptedCommits(folder, [](const std::string&) { return true; }, &finished);
    for (const auto& set : finished)
        logLine(interruptedSetFinishedLogLine(QString::fromStdString(set.filename().string())));
    // Listed first and removed afterwards, so that no removal disturbs the listing.
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());

    std::vector<std::filesystem::path> removed;
    for (const auto& name : names) {
        if (!name.starts_with(claimMarkerPrefix))
            continue;
        // A claim whose step was killed: the claimed file is ours while it is still empty;
        // filled, it was finished and only the marker was left.
        const auto claimed = folder / name.substr(claimMarkerPrefix.size());
        if (isEmptyFile(claimed))
            removeLogged(claimed, removed);
        removeLogged(folder / name, removed);
    }
    for (const auto& name : names)
        if (isIntermediateName(name) || (commitsFinished && isCommitTemporaryName(name)))
            removeLogged(folder / name, removed);
    return removed;
}

} // namespace zt3
