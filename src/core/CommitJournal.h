#pragma once

#include "ChildProcess.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// How a commit of several files (OutputCommit) survives a kill at any instant: a crash,
// the OOM killer or a power cut leaves the whole old set or the whole new set once the
// next commit to those targets, or the workbench at its start, has looked. The steps:
//   1. every new file is written in full to its temporary (".<name>.XXXXXX") and flushed;
//      every old file gets a second name (the temporary's name + ".old");
//   2. the journal is written beside the first target (".<name>.XXXXXX.zt3-commit"), and
//      it and every folder of the set are flushed: from here on the new set is whole on disk;
//   3. the temporaries are renamed over their targets and the folders flushed again;
//   4. the second names go, then the journal.
// A journal left by a killed process means that step 2 was done: the temporaries still
// there are renamed into place (rolled forward). Without one no target was touched, and
// what is left (temporaries, second names) only has to go. A rename that fails turns the
// journal into ".zt3-undo" before the old files are put back, so that a kill while
// restoring is finished backwards.
//
// The journal lives beside the first target (for --prepare the raw image): a later commit
// that writes that file finds it, and the workbench looks for every journal in its
// generated folder at start. A live commit holds a lock (flock) on its temporaries and its
// journal, so that another process that cleans up never takes what a running one needs. A
// journal is read as a stranger's file: bounded in size, and it only ever renames one of
// our temporaries onto the target it is named after, in the same folder.

namespace zt3 {

// What was at a target before its commit.
enum class OldContent : char {
    none = 'n', // no file
    backedUp = 'b', // a file, with its second name beside the temporary
    unkept = 'u', // a file that could get no second name (a disk without hard links)
};

// One file of a commit: its staged temporary and the target it replaces, in one folder.
struct PendingFile {
    std::filesystem::path temporary;
    std::filesystem::path target;
    OldContent old = OldContent::none;
};

// For tests only, so that they can stop a process at each step of a commit: called with 0
// before the first rename (for several files, once the journal is on disk), with k once k
// of the n files are in place, and with n + 1 once only the journal is left. The program
// never sets it.
extern void (*commitStepForTests)(std::size_t step);

// Commits `files`, staged and flushed: every old file gets its second name, several files
// get a journal, then they are renamed into place (completeCommit in the source). A failure before any rename throws
// (a platform error naming a target) with the second names gone.
std::size_t commitFiles(std::vector<PendingFile>& files, int& error);

// Finishes what killed commits left in `folder`: each journal for which
// `concerns(journalName)` holds is rolled forward, or back for an undo journal, unless a
// live process holds it; one that cannot be read whole (torn before any rename) just goes.
// The first target of each set finished is added to `finished` when given. Returns false
// when a journal stays (a live commit holds it, or it could not be read now). Never
// throws.
bool finishInterruptedCommits(const std::filesystem::path& folder,
    const std::function<bool(const std::string& journalName)>& concerns,
    std::vector<std::filesystem::path>* finished = nullptr);

// Removes the temporaries (with their second names) that killed commits to the files named
// `targetNames` in `folder` left, unless a live process holds them. Never throws.
void removeStrayTemporaries(const std::filesystem::path& folder, const std::vector<std::string>& targetNames);

// The name of a temporary of `targetName` without its six random characters: "." + the
// name, cut short where the longest name (255 bytes) would leave no room for the rest, + ".".
std::string temporaryNamePrefix(const std::string& targetName);

// Whether `name` is a journal's name, and one of a commit whose first target is
// `targetName`.
bool isJournalName(const std::string& name);
bool isJournalOf(const std::string& name, const std::string& targetName);

} // namespace zt3
