#include "GeneratedFiles.h"

#include "TimeStamp.h"
#include "conversion/IntermediateFile.h"
#include "core/PlatformError.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace zt3 {

namespace {

    // More files of one second than anyone makes; the bound only keeps the search finite.
    constexpr int maximumStemsPerStamp = 10'000;

    const std::string stemPattern = R"(\d{4}-\d\d-\d\dT\d{6}Z(?:-\d+)?)";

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

    // True when this call made the file; false when it exists already.
    bool createExclusively(const std::filesystem::path& path)
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return true;
        }
        if (errno != EEXIST)
            throwPlatformError(errno, path.string());
        return false;
    }

    bool isPresent(const std::filesystem::path& path)
    {
        std::error_code error;
        return std::filesystem::exists(std::filesystem::symlink_status(path, error));
    }

    bool hasSize(const std::filesystem::path& path, std::uintmax_t size)
    {
        std::error_code error;
        return std::filesystem::is_regular_file(path, error) && std::filesystem::file_size(path, error) == size;
    }

    // A GIF cut short lacks its trailer byte. Looking at that byte alone keeps the start-up
    // check cheap however many sets the folder holds.
    bool isWholeGIF(const std::filesystem::path& path)
    {
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error) || std::filesystem::file_size(path, error) == 0)
            return false;
        std::ifstream in(path, std::ios::binary);
        in.seekg(-1, std::ios::end);
        return in.get() == 0x3B;
    }

    bool isCompleteSet(const ConversionFiles& files, const ScreenProfile& profile)
    {
        if (!hasSize(files.animation, static_cast<std::uintmax_t>(profile.byteCount())) || !isWholeGIF(files.preview))
            return false;
        for (const auto orientation : allOrientations)
            if (orientation != OrientationCompensation::normal && !isWholeGIF(files.orientedPreview(orientation)))
                return false;
        return true;
    }

    void removeQuietly(const std::filesystem::path& path)
    {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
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
        if (!previewTaken && createExclusively(files.animation))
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
        if (createExclusively(path))
            return path;
    }
    throwPlatformError(EEXIST, (folder / ("burn-" + stamp)).string());
}

void removeLeftoversOfKilledRuns(const std::filesystem::path& folder, const ScreenProfile& profile)
{
    // Layout identifiers are lower-case letters, digits and "-", none of them special here.
    const std::regex setMember("(animation|preview)-" + std::string(profile.identifier) + "-(" + stemPattern + ")(.*)");
    const std::regex burnCopy(R"(burn-\d-)" + stemPattern + R"(\.bin)");
    // Temporary files of an atomic write ("." + the target's name + a random suffix) and
    // a conversion's intermediates.
    const std::regex temporary(R"(\.(animation|preview|burn)-.*)");
    const auto isIntermediate = [](const std::string& name) { return name.starts_with(intermediateNamePrefix); };

    // Listed first and removed afterwards, so that no removal disturbs the listing.
    std::vector<std::filesystem::path> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename());

    std::map<std::string, std::vector<std::filesystem::path>> sets;
    for (const auto& file : names) {
        const auto name = file.string();
        const auto path = folder / file;
        std::smatch match;
        if (std::regex_match(name, temporary) || isIntermediate(name))
            removeQuietly(path);
        else if (std::regex_match(name, burnCopy)) {
            if (!hasSize(path, static_cast<std::uintmax_t>(profile.byteCount())))
                removeQuietly(path);
        } else if (std::regex_match(name, match, setMember))
            sets[match[2].str()].push_back(path);
    }

    for (const auto& [stem, members] : sets) {
        const auto files = conversionFiles(folder, profile, stem);
        if (!isCompleteSet(files, profile)) {
            for (const auto& path : members)
                removeQuietly(path);
            continue;
        }
        std::vector<std::filesystem::path> kept { files.animation, files.preview };
        for (const auto orientation : allOrientations)
            if (orientation != OrientationCompensation::normal)
                kept.push_back(files.orientedPreview(orientation));
        for (const auto& path : members)
            if (std::find(kept.begin(), kept.end(), path) == kept.end())
                removeQuietly(path);
    }
}

} // namespace zt3
