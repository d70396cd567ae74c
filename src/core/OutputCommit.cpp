#include "OutputCommit.h"

#include "FileIO.h"
#include "OutputClaim.h"
#include "PlatformError.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <system_error>

namespace zt3 {

namespace {
    std::filesystem::path folderOf(const std::filesystem::path& file)
    {
        return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    }

    // The target's name is cut short where the longest name (255 bytes) would not leave
    // room for the dot and the random part. Built by appending: GCC 12 warns falsely
    // (-Wrestrict) about "." + std::string.
    std::string temporaryPattern(const std::filesystem::path& file)
    {
        constexpr std::size_t longestName = 255, added = 8;
        std::string hiddenName(".");
        hiddenName.append(file.filename().string().substr(0, longestName - added)).append(".XXXXXX");
        return (folderOf(file) / hiddenName).string();
    }

    // Writes `bytes` to a new temporary file beside the target and flushes it to disk.
    std::filesystem::path writeTemporary(const OutputTarget& target, const std::filesystem::path& shown,
        std::string_view bytes)
    {
        std::string temporary = temporaryPattern(target.file);
        const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
        if (fd < 0)
            throwPlatformError(errno, shown.string());
        const auto failWith = [&](int error) {
            ::close(fd);
            ::unlink(temporary.c_str());
            throwPlatformError(error, shown.string());
        };
        // mkostemp creates the file 0600; give it the bits of the file it replaces.
        if (::fchmod(fd, modeForReplacement(target)) != 0)
            failWith(errno);
        try {
            writeAll(fd, bytes, shown);
        } catch (const std::system_error& error) {
            failWith(error.code().value());
        }
        if (::fsync(fd) != 0)
            failWith(errno);
        if (::close(fd) != 0) {
            const int error = errno;
            ::unlink(temporary.c_str());
            throwPlatformError(error, shown.string());
        }
        return temporary;
    }

}

// A second name for the file now at `file`, so that it can be put back. A disk without
// hard links (FAT, exFAT) gives none: that file cannot be put back, so a failure half-way
// through the renames leaves it replaced there.
OutputCommit::OldContent OutputCommit::keepOldContent(const std::filesystem::path& file, const std::filesystem::path& temporary)
{
    const auto backup = temporary.string() + ".old";
    if (::link(file.c_str(), backup.c_str()) == 0)
        return { true, backup };
    if (errno == ENOENT)
        return { false, {} };
    if (errno == EPERM || errno == EOPNOTSUPP || errno == EMLINK)
        return { true, {} };
    throwPlatformError(errno, file.string());
}

OutputCommit::OutputCommit(const std::vector<std::filesystem::path>& targets)
{
    for (const auto& path : targets)
        outputs_.push_back({ path, checkOutputTarget(path), {} });
}

OutputCommit::~OutputCommit()
{
    if (committed_)
        return;
    for (const auto& output : outputs_) {
        if (!output.temporary.empty())
            ::unlink(output.temporary.c_str());
        settleClaim(output.path, false);
    }
}

OutputCommit::Output& OutputCommit::outputFor(const std::filesystem::path& target)
{
    const auto found = std::find_if(
        outputs_.begin(), outputs_.end(), [&](const Output& output) { return output.path == target; });
    if (found == outputs_.end())
        throw std::logic_error("not a target of this commit: " + target.string());
    return *found;
}

void OutputCommit::stage(const std::filesystem::path& target, std::string_view bytes)
{
    auto& output = outputFor(target);
    if (!output.temporary.empty()) {
        ::unlink(output.temporary.c_str());
        output.temporary.clear();
    }
    output.temporary = writeTemporary(output.target, output.path, bytes);
}

const std::filesystem::path& OutputCommit::stagedFile(const std::filesystem::path& target) const
{
    return const_cast<OutputCommit*>(this)->outputFor(target).temporary;
}

void OutputCommit::restore(std::size_t renamed, const std::vector<OldContent>& backups) noexcept
{
    for (std::size_t index = 0; index < renamed; ++index) {
        const auto& file = outputs_[index].target.file;
        if (!backups[index].existed)
            ::unlink(file.c_str());
        else if (!backups[index].backup.empty())
            ::rename(backups[index].backup.c_str(), file.c_str());
    }
}

void OutputCommit::commit()
{
    for (const auto& output : outputs_)
        if (output.temporary.empty())
            throw std::logic_error("nothing staged for " + output.path.string());
    std::vector<OldContent> backups;
    const auto dropBackups = [&] {
        for (const auto& old : backups)
            if (!old.backup.empty())
                ::unlink(old.backup.c_str());
    };
    try {
        for (const auto& output : outputs_)
            backups.push_back(keepOldContent(output.target.file, output.temporary));
    } catch (...) {
        dropBackups();
        throw;
    }
    for (std::size_t index = 0; index < outputs_.size(); ++index) {
        const auto& output = outputs_[index];
        if (::rename(output.temporary.c_str(), output.target.file.c_str()) != 0) {
            const int error = errno;
            restore(index, backups);
            dropBackups();
            throwPlatformError(error, output.path.string());
        }
    }
    dropBackups();
    committed_ = true;
    for (const auto& output : outputs_)
        settleClaim(output.path, true);
}

} // namespace zt3
