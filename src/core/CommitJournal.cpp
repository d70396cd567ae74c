#include "CommitJournal.h"

#include "FileIO.h"
#include "PlatformError.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string_view>

namespace zt3 {

void (*commitStepForTests)(std::size_t step) = nullptr;

namespace {
    // Far more files than a commit has (five at most), and room for five with both paths
    // as long as a path gets (4096 bytes).
    constexpr std::size_t mostJournalFiles = 64;
    constexpr std::size_t journalSizeLimit = 64 * 1024;
    constexpr std::string_view journalMagic = "zt3-commit-1";
    constexpr std::string_view committing = ".zt3-commit", undoing = ".zt3-undo";
    // A name is at most 255 bytes: the target's name is cut short so that the dots, the six
    // random characters and the suffix still fit.
    constexpr std::size_t journalNameKept = 255 - 8 - committing.size();

    std::filesystem::path backupOf(const PendingFile& file) { return file.temporary.string() + ".old"; }

    void step(std::size_t reached)
    {
        if (commitStepForTests)
            commitStepForTests(reached);
    }

    // Built by appending: GCC 12 warns falsely (-Wrestrict) about "." + std::string.
    std::string hiddenPrefix(const std::string& targetName, std::size_t kept)
    {
        std::string prefix(".");
        return prefix.append(targetName.substr(0, kept)).append(".");
    }

    bool isRandomPart(std::string_view part)
    {
        return part.size() == 6 && std::all_of(part.begin(), part.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        });
    }

    bool isTemporaryOf(std::string_view name, const std::string& targetName)
    {
        const auto prefix = temporaryNamePrefix(targetName);
        return name.starts_with(prefix) && isRandomPart(name.substr(prefix.size()));
    }

    std::optional<std::string_view> journalSuffix(std::string_view name)
    {
        for (const auto suffix : { committing, undoing })
            if (name.ends_with(suffix))
                return suffix;
        return std::nullopt;
    }

    // The journal of a commit that is putting its old files back.
    std::filesystem::path undoName(const std::filesystem::path& journal)
    {
        auto name = journal.string();
        name.resize(name.size() - committing.size());
        return name.append(undoing);
    }

    bool isCleanAbsolute(const std::filesystem::path& path)
    {
        return path.is_absolute() && path == path.lexically_normal() && path.has_filename() && path.filename() != "."
            && path.filename() != "..";
    }

    bool isOurRegularFile(const std::filesystem::path& path)
    {
        struct stat status {};
        return ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid();
    }

    // Opens one of our files and takes its lock without waiting; nothing when another
    // process holds it (or it cannot be opened: then it is not ours to judge).
    std::optional<FileDescriptor> lockedIfFree(const std::filesystem::path& path)
    {
        for (const int mode : { O_RDONLY, O_WRONLY }) {
            FileDescriptor fd(::open(path.c_str(), mode | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
            if (fd.get() < 0)
                continue;
            if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
                return std::nullopt;
            return fd;
        }
        return std::nullopt;
    }

    std::size_t renameIntoPlace(const std::vector<PendingFile>& files, int& error) noexcept
    {
        step(0);
        for (std::size_t index = 0; index < files.size(); ++index) {
            const auto& file = files[index];
            // A temporary that is gone was put in place before the last kill.
            if (isOurRegularFile(file.temporary) && ::rename(file.temporary.c_str(), file.target.c_str()) != 0) {
                error = errno;
                return index;
            }
            step(index + 1);
        }
        return files.size();
    }

    // Puts the old files back after renames that stopped half-way: a target whose
    // temporary is gone gets its second name back, or goes if there was no file;
    // temporaries left go.
    void putOldFilesBack(const std::vector<PendingFile>& files) noexcept
    {
        for (const auto& file : files) {
            if (::access(file.temporary.c_str(), F_OK) == 0) {
                ::unlink(file.temporary.c_str()); // never put in place
            } else if (file.old == OldContent::none) {
                ::unlink(file.target.c_str());
            } else if (file.old == OldContent::backedUp) {
                ::rename(backupOf(file).c_str(), file.target.c_str());
            }
        }
    }

    void dropBackups(const std::vector<PendingFile>& files) noexcept
    {
        for (const auto& file : files)
            if (file.old == OldContent::backedUp)
                ::unlink(backupOf(file).c_str());
    }

    // Flushes the folder of every file, so that renames and new names survive a power cut.
    void syncFolders(const std::vector<PendingFile>& files) noexcept
    {
        std::set<std::filesystem::path> folders;
        for (const auto& file : files)
            folders.insert(file.target.parent_path());
        for (const auto& folder : folders)
            if (const FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); fd.get() >= 0)
                ::fsync(fd.get());
    }

    std::string journalText(const std::vector<PendingFile>& files)
    {
        std::string text(journalMagic);
        text.push_back('\0');
        text.append(std::to_string(files.size())).push_back('\0');
        for (const auto& file : files) {
            text.push_back(static_cast<char>(file.old));
            text.push_back('\0');
            text.append(file.temporary.string()).push_back('\0');
            text.append(file.target.string()).push_back('\0');
        }
        return text.append("end").append(1, '\0');
    }

    std::vector<std::string_view> fieldsOf(std::string_view text)
    {
        std::vector<std::string_view> fields;
        while (!text.empty()) {
            const auto end = text.find('\0');
            if (end == std::string_view::npos)
                return {}; // torn: the last field has no end
            fields.push_back(text.substr(0, end));
            text.remove_prefix(end + 1);
        }
        return fields;
    }

    std::optional<OldContent> oldContentOf(std::string_view field)
    {
        for (const auto old : { OldContent::none, OldContent::backedUp, OldContent::unkept })
            if (field.size() == 1 && field[0] == static_cast<char>(old))
                return old;
        return std::nullopt;
    }

    // The journal of one commit of several files, kept locked while it exists.
    class CommitJournal {
    public:
        // Writes and flushes the journal of `files` (staged, old files kept) beside the first
        // target, then flushes every folder of the set. Paths are absolute and free of "." and
        // "..". Failures are platform errors naming the first target.
        explicit CommitJournal(const std::vector<PendingFile>& files);
        // The journal at `file`, found and locked through `lock`.
        CommitJournal(std::filesystem::path file, FileDescriptor lock);
        ~CommitJournal();
        CommitJournal(const CommitJournal&) = delete;
        CommitJournal& operator=(const CommitJournal&) = delete;

        // The old files are going back: a kill from now on is finished backwards.
        void markUndo() noexcept;
        // The commit is over; the journal goes.
        void remove() noexcept;

    private:
        std::filesystem::path file_;
        FileDescriptor lock_;
    };

    CommitJournal::CommitJournal(const std::vector<PendingFile>& files)
    {
        const auto& first = files.front().target;
        std::string name = (first.parent_path() / hiddenPrefix(first.filename().string(), journalNameKept)).string();
        name.append("XXXXXX").append(committing);
        const int fd = ::mkostemps(name.data(), static_cast<int>(committing.size()), O_CLOEXEC);
        if (fd < 0)
            throwPlatformError(errno, first.string());
        lock_.reset(fd);
        file_ = name;
        const auto fail = [&](int error) {
            remove();
            throwPlatformError(error, first.string());
        };
        if (::flock(fd, LOCK_EX) != 0)
            fail(errno);
        try {
            writeAll(fd, journalText(files), first);
        } catch (const std::system_error& error) {
            fail(error.code().value());
        }
        if (::fsync(fd) != 0)
            fail(errno);
        syncFolders(files);
    }

    CommitJournal::CommitJournal(std::filesystem::path file, FileDescriptor lock)
        : file_(std::move(file))
        , lock_(std::move(lock))
    {
    }

    CommitJournal::~CommitJournal() { remove(); }

    void CommitJournal::markUndo() noexcept
    {
        const auto undo = undoName(file_);
        if (::rename(file_.c_str(), undo.c_str()) != 0)
            return;
        file_ = undo;
        if (const FileDescriptor folder(::open(file_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            folder.get() >= 0)
            ::fsync(folder.get());
    }

    void CommitJournal::remove() noexcept
    {
        if (!file_.empty())
            ::unlink(file_.c_str());
        file_.clear();
        lock_.reset();
    }

    // Renames every temporary still there onto its target, in order; a temporary that is gone
    // was put in place before. Then the folders are flushed (with a journal), the second names
    // go and the journal last. When a rename fails, the old files go back first (see
    // putOldFilesBack) and the index of that file is returned with `error` set; otherwise
    // files.size(). A commit of one file needs no journal: its one rename is all or nothing.
    std::size_t completeCommit(const std::vector<PendingFile>& files, CommitJournal* journal, int& error) noexcept
    {
        const auto failed = renameIntoPlace(files, error);
        if (failed < files.size()) {
            if (journal)
                journal->markUndo();
            putOldFilesBack(files);
        } else if (journal) {
            syncFolders(files);
        }
        dropBackups(files);
        step(files.size() + 1);
        if (journal)
            journal->remove();
        return failed;
    }

    // A second name for the file now at `file`, so that it can be put back. A disk without
    // hard links (FAT, exFAT) gives none: that file cannot be put back, so a failure
    // half-way through the renames leaves it replaced there.
    OldContent keepOldContent(const PendingFile& file)
    {
        if (::link(file.target.c_str(), backupOf(file).c_str()) == 0)
            return OldContent::backedUp;
        if (errno == ENOENT)
            return OldContent::none;
        if (errno == EPERM || errno == EOPNOTSUPP || errno == EMLINK)
            return OldContent::unkept;
        throwPlatformError(errno, file.target.string());
    }

    // The files a journal names, when it was written whole and names only temporaries of
    // ours beside their targets, the first of them beside the journal and named in it.
    std::optional<std::vector<PendingFile>> parseJournal(std::string_view text, const std::filesystem::path& journal)
    {
        const auto fields = fieldsOf(text);
        if (fields.size() < 3 || fields[0] != journalMagic || fields.back() != "end")
            return std::nullopt;
        const auto count = (fields.size() - 3) / 3;
        if (count == 0 || count > mostJournalFiles || fields.size() != 3 + 3 * count
            || fields[1] != std::to_string(count))
            return std::nullopt;
        std::vector<PendingFile> files;
        for (std::size_t index = 0; index < count; ++index) {
            const auto old = oldContentOf(fields[2 + 3 * index]);
            PendingFile file { std::string(fields[3 + 3 * index]), std::string(fields[4 + 3 * index]), {} };
            if (!old || !isCleanAbsolute(file.temporary) || !isCleanAbsolute(file.target)
                || file.temporary.parent_path() != file.target.parent_path()
                || !isTemporaryOf(file.temporary.filename().string(), file.target.filename().string()))
                return std::nullopt;
            file.old = *old;
            files.push_back(std::move(file));
        }
        if (files.front().target.parent_path() != journal.parent_path()
            || !isJournalOf(journal.filename().string(), files.front().target.filename().string()))
            return std::nullopt;
        return files;
    }

    // Finishes the commit of one journal unless a live process holds it; false when the
    // journal stays.
    bool finishJournal(const std::filesystem::path& journal, std::vector<std::filesystem::path>* finished)
    {
        auto lock = lockedIfFree(journal);
        if (!lock)
            return false;
        struct stat opened {
        }, named {};
        // Another process may have finished it and removed it since it was listed.
        if (::fstat(lock->get(), &opened) != 0 || ::lstat(journal.c_str(), &named) != 0 || opened.st_ino != named.st_ino
            || opened.st_dev != named.st_dev || !S_ISREG(opened.st_mode) || opened.st_uid != ::geteuid())
            return true;
        std::optional<std::vector<PendingFile>> files;
        if (opened.st_size > 0 && static_cast<std::uintmax_t>(opened.st_size) <= journalSizeLimit) {
            try {
                files = parseJournal(readFileAt(lock->get(), 0, journalSizeLimit, journal), journal);
            } catch (const std::exception&) {
                return false; // unreadable now: left for a later look
            }
        }
        CommitJournal adopted(journal, std::move(*lock));
        if (!files)
            return true;
        if (finished)
            finished->push_back(files->front().target);
        if (journal.string().ends_with(undoing)) {
            putOldFilesBack(*files);
            dropBackups(*files);
            return true;
        }
        int error = 0;
        completeCommit(*files, &adopted, error);
        return true;
    }

    std::vector<std::string> namesIn(const std::filesystem::path& folder)
    {
        std::vector<std::string> names;
        std::error_code error;
        for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
             entry.increment(error))
            names.push_back(entry->path().filename().string());
        return names;
    }
} // namespace

std::string temporaryNamePrefix(const std::string& targetName)
{
    return hiddenPrefix(targetName, 255 - 8);
}

bool isJournalName(const std::string& name)
{
    const auto suffix = journalSuffix(name);
    return name.starts_with(".") && suffix && name.size() > 1 + 7 + suffix->size()
        && name[name.size() - suffix->size() - 7] == '.'
        && isRandomPart(std::string_view(name).substr(name.size() - suffix->size() - 6, 6));
}

bool isJournalOf(const std::string& name, const std::string& targetName)
{
    const auto suffix = journalSuffix(name);
    const auto prefix = hiddenPrefix(targetName, journalNameKept);
    return suffix && name.size() == prefix.size() + 6 + suffix->size() && name.starts_with(prefix)
        && isRandomPart(std::string_view(name).substr(prefix.size(), 6));
}

std::size_t commitFiles(std::vector<PendingFile>& files, int& error)
{
    std::optional<CommitJournal> journal;
    try {
        for (auto& file : files)
            file.old = keepOldContent(file);
        if (files.size() > 1)
            journal.emplace(files);
    } catch (...) {
        dropBackups(files);
        throw;
    }
    return completeCommit(files, journal ? &*journal : nullptr, error);
}

bool finishInterruptedCommits(const std::filesystem::path& folder,
    const std::function<bool(const std::string& journalName)>& concerns, std::vector<std::filesystem::path>* finished)
{
    // The journal names its files by their folder's own path, without links.
    std::error_code error;
    const auto resolved = std::filesystem::canonical(folder, error);
    if (error)
        return true;
    bool allFinished = true;
    for (const auto& name : namesIn(resolved))
        if (isJournalName(name) && concerns(name))
            allFinished = finishJournal(resolved / name, finished) && allFinished;
    return allFinished;
}

void removeStrayTemporaries(const std::filesystem::path& folder, const std::vector<std::string>& targetNames)
{
    for (const auto& name : namesIn(folder)) {
        const bool ours = std::any_of(targetNames.begin(), targetNames.end(),
            [&](const std::string& target) { return isTemporaryOf(name, target); });
        if (!ours || !isOurRegularFile(folder / name))
            continue;
        const auto lock = lockedIfFree(folder / name);
        if (!lock)
            continue;
        ::unlink((folder / (name + ".old")).c_str());
        ::unlink((folder / name).c_str());
    }
}

} // namespace zt3
