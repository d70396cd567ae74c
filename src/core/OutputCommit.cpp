/*
 * Implements OutputCommit: the constructor checks every target and, for several targets, first
 * finishes journaled commits killed earlier; stage writes each target's bytes to a locked, synced
 * temporary in the target's folder; commit hands temporaries and targets, named through resolved
 * folders, to commitFiles. Until a commit succeeds, the destructor removes every temporary and
 * settles each claim as unfilled.
 */
#include "OutputCommit.h"

#include "FileIO.h"
#include "OutputClaim.h"
#include "PlatformError.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <system_error>

namespace zt3 {

namespace {
    std::filesystem::path folderOf(const std::filesystem::path& file)
    {
        return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    }

    std::string temporaryPattern(const std::filesystem::path& file)
    {
        return (folderOf(file) / temporaryNamePrefix(file.filename().string())).string() + "XXXXXX";
    }

    // Writes `bytes` to a new temporary file beside the target and flushes it to disk. The
    // file stays open and locked, so that no other process takes it for a leftover.
    FileDescriptor writeTemporary(const OutputTarget& target, const std::filesystem::path& shown,
        std::string_view bytes, std::filesystem::path& temporary)
    {
        std::string name = temporaryPattern(target.file);
        // mkostemp replaces the trailing XXXXXX in name with a unique suffix, so name holds the
        // real temporary path afterwards.
        FileDescriptor fd(::mkostemp(name.data(), O_CLOEXEC));
        if (fd.get() < 0)
            throwPlatformError(errno, shown.string());
        const auto failWith = [&](int error) {
            ::unlink(name.c_str());
            throwPlatformError(error, shown.string());
        };
        // mkostemp creates the file 0600; give it the bits of the file it replaces.
        if (::flock(fd.get(), LOCK_EX) != 0 || ::fchmod(fd.get(), modeForReplacement(target)) != 0)
            failWith(errno);
        try {
            writeAll(fd.get(), bytes, shown);
        } catch (const std::system_error& error) {
            // A write failure is caught only to remove the temporary first; it is rethrown with
            // the same error code.
            failWith(error.code().value());
        }
        if (::fsync(fd.get()) != 0)
            failWith(errno);
        // The out-parameter is set only on success, so a failed stage leaves the output unstaged.
        temporary = name;
        return fd;
    }

    // The folder's own path, without links, as a journal names it.
    std::filesystem::path resolvedFolderOf(const std::filesystem::path& file)
    {
        std::error_code error;
        auto resolved = std::filesystem::canonical(folderOf(file), error);
        return error ? std::filesystem::absolute(folderOf(file)) : resolved;
    }

    // Finishes what killed commits to these files left, before a new commit adds its own;
    // the temporaries of a commit whose journal stays (a live one) are left alone.
    void finishKilledCommits(const std::vector<std::filesystem::path>& files)
    {
        // Grouping by resolved folder means each folder's journals are examined once, matched
        // against every file name headed there.
        std::map<std::filesystem::path, std::vector<std::string>> namesByFolder;
        for (const auto& file : files)
            namesByFolder[resolvedFolderOf(file)].push_back(file.filename().string());
        bool allFinished = true;
        // The call stands before && allFinished so that every folder is processed even after one
        // reports unfinished.
        for (const auto& [folder, names] : namesByFolder)
            allFinished = finishInterruptedCommits(folder, [&names](const std::string& journal) {
                return std::any_of(
                    names.begin(), names.end(), [&](const std::string& name) { return isJournalOf(journal, name); });
            }) && allFinished;
        // Stray temporaries are removed only when every folder reported its interrupted commits
        // finished.
        if (allFinished)
            for (const auto& [folder, names] : namesByFolder)
                removeStrayTemporaries(folder, names);
    }

} // namespace

OutputCommit::OutputCommit(const std::vector<std::filesystem::path>& targets)
{
    for (const auto& path : targets)
        outputs_.push_back({ path, checkOutputTarget(path), {}, FileDescriptor() });
    // A single target skips journal recovery.
    if (outputs_.size() > 1) {
        std::vector<std::filesystem::path> files;
        for (const auto& output : outputs_)
            files.push_back(output.target.file);
        finishKilledCommits(files);
    }
}

OutputCommit::~OutputCommit()
{
    // After a successful commit nothing is removed or settled here.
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
    // Targets are matched by the path exactly as given to the constructor, not by the file it
    // resolves to.
    if (found == outputs_.end())
        throw std::logic_error("not a target of this commit: " + target.string());
    return *found;
}

void OutputCommit::stage(const std::filesystem::path& target, std::string_view bytes)
{
    auto& output = outputFor(target);
    // Restaging removes the earlier temporary and drops its lock before the new one is written.
    if (!output.temporary.empty()) {
        ::unlink(output.temporary.c_str());
        output.temporary.clear();
        output.lock.reset();
    }
    output.lock = writeTemporary(output.target, output.path, bytes, output.temporary);
}

const std::filesystem::path& OutputCommit::stagedFile(const std::filesystem::path& target) const
{
    // The const_cast only reuses the lookup, which changes nothing.
    return const_cast<OutputCommit*>(this)->outputFor(target).temporary;
}

std::vector<PendingFile> OutputCommit::pendingFiles() const
{
    std::vector<PendingFile> files;
    for (const auto& output : outputs_) {
        // Every target must be staged, so a commit with one missing throws before any rename.
        if (output.temporary.empty())
            throw std::logic_error("nothing staged for " + output.path.string());
        const auto folder = resolvedFolderOf(output.target.file);
        files.push_back({ folder / output.temporary.filename(), folder / output.target.file.filename() });
    }
    return files;
}

void OutputCommit::commit()
{
    auto files = pendingFiles();
    int error = 0;
    const auto failed = commitFiles(files, error);
    // commitFiles gives the index of the file that failed, or the count when all succeeded, with
    // its error code in error.
    if (failed < files.size())
        throwPlatformError(error, outputs_[failed].path.string());
    // committed_ is set before the locks are released, so the destructor leaves the renamed files
    // and their claims alone.
    committed_ = true;
    for (auto& output : outputs_) {
        output.lock.reset();
        settleClaim(output.path, true);
    }
}

} // namespace zt3
