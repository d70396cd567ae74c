// A set of outputs killed at any step of its commit: the next commit to those targets
// leaves the whole old set or the whole new set, and nothing of ours beside them.
#include "core/CommitJournal.h"
#include "core/FileIO.h"
#include "core/OutputCommit.h"
#include "support/StoppedCommit.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace zt3 {
namespace {

    using testing::stoppedAtCommitStep;
    using testing::TemporaryFolder;

    // Three outputs in two folders; "c.gif" is new, the others replace files. Paths are
    // the folders' own (without links), as a journal names them.
    struct OutputSet {
        TemporaryFolder temporary;
        std::filesystem::path one = std::filesystem::canonical(temporary.path()) / "one";
        std::filesystem::path two = std::filesystem::canonical(temporary.path()) / "two";
        std::vector<std::filesystem::path> targets { one / "a.bin", one / "b.gif", two / "c.gif" };

        OutputSet()
        {
            std::filesystem::create_directory(one);
            std::filesystem::create_directory(two);
        }

        void writeOld() const
        {
            std::filesystem::remove(targets[2]);
            atomicWriteFile(targets[0], "old a");
            atomicWriteFile(targets[1], "old b");
        }

        // Stages the new set; the caller commits it or not.
        void stageNew(OutputCommit& commit) const
        {
            commit.stage(targets[0], "new a");
            commit.stage(targets[1], "new b");
            commit.stage(targets[2], "new c");
        }

        void commitNew() const
        {
            OutputCommit commit(targets);
            stageNew(commit);
            commit.commit();
        }

        // What the three paths hold, "-" for none.
        std::string contents() const
        {
            std::string all;
            for (const auto& target : targets)
                all += (std::filesystem::exists(target) ? readWholeFile(target) : std::string("-")) + "|";
            return all;
        }

        std::set<std::string> hiddenNames() const
        {
            std::set<std::string> names;
            for (const auto& folder : { one, two })
                for (const auto& entry : std::filesystem::directory_iterator(folder))
                    if (entry.path().filename().string().starts_with("."))
                        names.insert(entry.path().filename().string());
            return names;
        }

        // The next run's commit to the same targets, which finishes what was left.
        void nextRun() const { OutputCommit next(targets); }
    };

    const std::string oldSet = "old a|old b|-|", newSet = "new a|new b|new c|";
    // Step 0: the journal is on disk; k: k of the 3 files in place; 4: only the journal left.
    constexpr std::size_t lastStep = 4;

    TEST(InterruptedCommit, AKillAtAnyStepIsFinishedByTheNextRun)
    {
        OutputSet set;
        for (std::size_t step = 0; step <= lastStep; ++step) {
            SCOPED_TRACE(step);
            set.writeOld();
            ASSERT_TRUE(stoppedAtCommitStep(step, [&] { set.commitNew(); }));
            EXPECT_FALSE(set.hiddenNames().empty()); // at least the journal
            if (step == 1 || step == 2) {
                EXPECT_NE(set.contents(), newSet); // half-way: mixed until the next run
            }
            set.nextRun();
            EXPECT_EQ(set.contents(), newSet);
            EXPECT_EQ(set.hiddenNames(), std::set<std::string> {});
        }
    }

    // The next run may itself be killed while it finishes; the one after it still ends
    // with the whole new set.
    TEST(InterruptedCommit, AFinishingRunKilledAtAnyStepIsFinishedByTheOneAfter)
    {
        OutputSet set;
        for (std::size_t first = 0; first <= 3; ++first)
            for (std::size_t second = 0; second <= lastStep; ++second) {
                SCOPED_TRACE(std::to_string(first) + " then " + std::to_string(second));
                set.writeOld();
                ASSERT_TRUE(stoppedAtCommitStep(first, [&] { set.commitNew(); }));
                stoppedAtCommitStep(second, [&] { set.nextRun(); });
                set.nextRun();
                EXPECT_EQ(set.contents(), newSet);
                EXPECT_EQ(set.hiddenNames(), std::set<std::string> {});
            }
    }

    // Before the journal is on disk no target was touched: the temporaries and second
    // names that are left go, and the old set stays.
    TEST(InterruptedCommit, AKillBeforeTheJournalLeavesTheOldSet)
    {
        OutputSet set;
        set.writeOld();
        ASSERT_TRUE(stoppedAtCommitStep(0, [&] {
            OutputCommit commit(set.targets);
            set.stageNew(commit);
            // The old file's second name, as the commit makes it before its journal.
            const auto staged = commit.stagedFile(set.targets[0]);
            ASSERT_EQ(::link(set.targets[0].c_str(), (staged.string() + ".old").c_str()), 0);
            ::_exit(0);
        }));
        EXPECT_EQ(set.hiddenNames().size(), 4u);
        set.nextRun();
        EXPECT_EQ(set.contents(), oldSet);
        EXPECT_EQ(set.hiddenNames(), std::set<std::string> {});
    }

    // A rename that failed turned the journal into an undo journal; a kill while the old
    // files went back is finished backwards, from any step.
    TEST(InterruptedCommit, AnUndoJournalPutsTheOldSetBack)
    {
        OutputSet set;
        for (std::size_t step = 0; step <= 3; ++step) {
            SCOPED_TRACE(step);
            set.writeOld();
            ASSERT_TRUE(stoppedAtCommitStep(step, [&] { set.commitNew(); }));
            for (const auto& name : set.hiddenNames())
                if (name.ends_with(".zt3-commit")) {
                    auto undo = set.one / name;
                    undo.replace_extension(".zt3-undo");
                    std::filesystem::rename(set.one / name, undo);
                }
            set.nextRun();
            EXPECT_EQ(set.contents(), oldSet);
            EXPECT_EQ(set.hiddenNames(), std::set<std::string> {});
        }
    }

    // A rename that fails puts the old files back in the running process, as before, and
    // its journal goes with them: a later run finds nothing to finish.
    TEST(InterruptedCommit, AFailedRenamePutsTheOldSetBackAndLeavesNoJournal)
    {
        OutputSet set;
        set.writeOld();
        OutputCommit failing(set.targets);
        set.stageNew(failing);
        std::filesystem::create_directories(set.targets[2] / "inside"); // appears after the check
        EXPECT_THROW(failing.commit(), std::system_error);
        EXPECT_EQ(readWholeFile(set.targets[0]), "old a");
        EXPECT_EQ(readWholeFile(set.targets[1]), "old b");
        EXPECT_EQ(set.hiddenNames(), std::set<std::string> {});
    }

    // A commit that runs keeps its temporaries locked: another run's clean-up leaves them.
    TEST(InterruptedCommit, ARunningCommitKeepsItsFilesFromAnotherRun)
    {
        OutputSet set;
        set.writeOld();
        OutputCommit running(set.targets);
        set.stageNew(running);
        set.nextRun();
        EXPECT_EQ(set.hiddenNames().size(), 3u);
        running.commit();
        EXPECT_EQ(set.contents(), newSet);
        EXPECT_EQ(set.hiddenNames(), std::set<std::string> {});
    }

    struct JournalFile {
        char old;
        std::filesystem::path temporary;
        std::filesystem::path target;
    };

    // The journal as a commit writes it; `whole` false leaves its end out, `count` is the
    // number of files it tells.
    std::string journalText(const std::vector<JournalFile>& files, bool whole = true, std::size_t count = 0)
    {
        std::string text("zt3-commit-1");
        text.push_back('\0');
        text += std::to_string(count ? count : files.size());
        text.push_back('\0');
        for (const auto& file : files) {
            text.push_back(file.old);
            text.push_back('\0');
            text += file.temporary.string();
            text.push_back('\0');
            text += file.target.string();
            text.push_back('\0');
        }
        if (whole)
            text.append("end").push_back('\0');
        return text;
    }

    // A journal is a stranger's file: one that is torn, too large, or names anything but
    // one of our temporaries beside its target renames nothing, and goes.
    TEST(InterruptedCommit, AJournalOnlyEverRenamesOurTemporaryOntoItsTarget)
    {
        OutputSet set;
        const auto a = set.targets[0], victim = set.one / "victim.txt";
        const auto ours = set.one / ".a.bin.Zz99Yy", elsewhere = set.two / ".a.bin.Zz99Yy";
        const struct {
            const char* name;
            std::string text;
            bool renames;
        } cases[] = {
            { "sound", journalText({ { 'b', ours, a } }), true },
            { "torn", journalText({ { 'b', ours, a } }, false), false },
            { "too large", journalText({ { 'b', ours, a } }) + std::string(70'000, 'x'), false },
            { "count wrong", journalText({ { 'b', ours, a } }, true, 2), false },
            { "temporary in another folder", journalText({ { 'b', elsewhere, a } }), false },
            { "another target", journalText({ { 'b', ours, victim } }), false },
            { "not our name", journalText({ { 'b', set.one / "notes.txt", a } }), false },
            { "dots in the path", journalText({ { 'b', set.one / ".." / "one" / ".a.bin.Zz99Yy", a } }), false },
            { "relative", journalText({ { 'b', ".a.bin.Zz99Yy", "a.bin" } }), false },
            { "unknown old content", journalText({ { 'x', ours, a } }), false },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            set.writeOld();
            atomicWriteFile(victim, "victim");
            atomicWriteFile(set.one / "notes.txt", "notes");
            for (const auto& temporary : { ours, elsewhere })
                atomicWriteFile(temporary, "new a");
            atomicWriteFile(set.one / ".a.bin.Ab12Cd.zt3-commit", c.text);

            set.nextRun();
            EXPECT_EQ(readWholeFile(a), c.renames ? "new a" : "old a");
            EXPECT_EQ(readWholeFile(victim), "victim");
            EXPECT_EQ(readWholeFile(set.one / "notes.txt"), "notes");
            EXPECT_FALSE(std::filesystem::exists(set.one / ".a.bin.Ab12Cd.zt3-commit"));
            EXPECT_FALSE(std::filesystem::exists(ours)); // renamed, or a stray temporary
            EXPECT_TRUE(std::filesystem::exists(elsewhere)); // not beside a target of its name
            std::filesystem::remove(elsewhere);
        }
    }

} // namespace
} // namespace zt3
