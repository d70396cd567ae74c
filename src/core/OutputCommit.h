#pragma once

#include "CommitJournal.h"
#include "OutputTarget.h"

#include <filesystem>
#include <string_view>
#include <vector>

namespace zt3 {

// Files written together: all of them replace their targets, or none does. Every target
// is checked when the commit is made, before any work; each output is then written in
// full to a hidden temporary file beside its target (".<name>.XXXXXX") and flushed to
// disk; commit() renames them all into place. A target that was there keeps its
// permission bits, a symbolic link keeps leading to the file that gets the content.
// When a rename fails half-way, the files already replaced get their old content back.
// A commit of several files survives a kill at any instant through its journal, and a
// new one to those targets first finishes what a killed one left (CommitJournal.h).
// Unless committed, the temporaries go with the object, and a claim on a target
// (OutputClaim) is settled as unfilled, so an empty claimed file goes at once.
class OutputCommit {
public:
    explicit OutputCommit(const std::vector<std::filesystem::path>& targets);
    ~OutputCommit();
    OutputCommit(const OutputCommit&) = delete;
    OutputCommit& operator=(const OutputCommit&) = delete;

    // Writes the content of `target`, one of the targets given, to its temporary file.
    // Failures are platform errors naming the target.
    void stage(const std::filesystem::path& target, std::string_view bytes);
    // The temporary file that holds the staged content of `target`, to be read back.
    const std::filesystem::path& stagedFile(const std::filesystem::path& target) const;
    // Renames every staged file into place. Every target must have been staged.
    void commit();

private:
    struct Output {
        std::filesystem::path path;
        OutputTarget target;
        std::filesystem::path temporary; // empty until staged
        FileDescriptor lock; // holds the temporary's lock while it is ours
    };
    Output& outputFor(const std::filesystem::path& target);
    std::vector<PendingFile> pendingFiles() const;

    std::vector<Output> outputs_;
    bool committed_ = false;
};

} // namespace zt3
