/*
 * Tests how the places to look for ffmpeg are listed and searched: the fixed candidate paths come
 * first in their given order, then each absolute folder of a colon-separated search path joined
 * with the program name, and the first candidate that is executable is the one found. A table
 * drives one parameterised test, which makes folders a to d in a temporary folder, puts an
 * executable script named ffmpeg in the folders a row chooses, turns each "{x}" of the row's
 * search path into folder x's absolute path and checks the list and the result. Two further tests
 * check the built-in fixed list and that PATH is read at the moment of the call.
 */
#include "conversion/FFmpegLookup.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace zt3 {
namespace {
    namespace fs = std::filesystem;

    // Folders "a" … "d" in a temporary folder; "{x}" in a search path stands for folder x.
    struct SearchCase {
        const char* name;
        std::vector<std::string> installedIn; // folders holding an executable "ffmpeg"
        std::vector<std::string> fixed; // fixed candidates, by folder
        std::string searchPath;
        // An empty optional means that no candidate should be found.
        std::optional<std::string> found; // folder of the result
    };

    // GoogleTest calls this to print a parameter in failure messages, so a failing row shows its
    // name rather than its raw bytes.
    void PrintTo(const SearchCase& row, std::ostream* out)
    {
        *out << row.name;
    }

    class FFmpegSearch : public ::testing::TestWithParam<SearchCase> {
    protected:
        std::string folder(const std::string& name) const { return (temporary.path() / name).string(); }
        // Each placeholder is searched for again from the start after every replacement, so every
        // occurrence is replaced; 3 is the length of a placeholder such as "{a}". For example
        // "{c}:{b}" becomes the temporary folder's c, a colon, then its b.
        std::string expand(std::string text) const
        {
            for (const char* name : { "a", "b", "c", "d" })
                for (auto at = text.find(std::string("{") + name + "}"); at != std::string::npos;
                     at = text.find(std::string("{") + name + "}"))
                    text.replace(at, 3, folder(name));
            return text;
        }
        testing::TemporaryFolder temporary;
    };

    TEST_P(FFmpegSearch, FixedCandidatesFirstThenEveryAbsoluteFolderOfThePath)
    {
        const auto& row = GetParam();
        for (const char* name : { "a", "b", "c", "d" })
            fs::create_directory(folder(name));
        for (const auto& name : row.installedIn) {
            const auto program = fs::path(folder(name)) / "ffmpeg";
            // The stream is a temporary, so the file is written and closed at the end of this
            // statement, before its permissions change on the next line.
            std::ofstream(program) << "#!/bin/sh\n";
            // Mode 0755 gives execute permission; a folder the row does not list has no ffmpeg at
            // all, so a fixed candidate pointing there must be passed over.
            fs::permissions(program, fs::perms(0755));
        }
        std::vector<std::string> fixed;
        for (const auto& name : row.fixed)
            fixed.push_back((fs::path(folder(name)) / "ffmpeg").string());

        const auto list = candidatesThenSearchPath(fixed, "ffmpeg", expand(row.searchPath));
        // Checked first so that std::equal below never reads past the end of a list shorter than
        // the fixed candidates.
        ASSERT_GE(list.size(), fixed.size());
        EXPECT_TRUE(std::equal(fixed.begin(), fixed.end(), list.begin()));
        // Relative and empty entries must be dropped: "::.:bin:" adds nothing after the fixed
        // candidates.
        for (const auto& candidate : list)
            EXPECT_TRUE(fs::path(candidate).is_absolute()) << candidate;

        const auto found = firstExecutable(list);
        if (row.found)
            EXPECT_EQ(found, (fs::path(folder(*row.found)) / "ffmpeg").string());
        else
            EXPECT_EQ(found, std::nullopt);
    }

    // The lambda names each instantiated test after its row, so test names can use only letters,
    // digits and underscores.
    INSTANTIATE_TEST_SUITE_P(Table, FFmpegSearch,
        ::testing::Values(SearchCase { "fixed_wins_over_path", { "a", "b" }, { "a" }, "{b}", "a" },
            SearchCase { "path_when_no_fixed_one_runs", { "b" }, { "a" }, "{c}:{b}", "b" },
            SearchCase { "path_in_its_order", { "c", "d" }, { "a" }, "{d}:{c}", "d" },
            SearchCase { "only_the_path", { "c" }, {}, "{c}", "c" },
            SearchCase { "relative_and_empty_entries_skipped", { "a" }, {}, "::.:bin:", std::nullopt },
            SearchCase { "trailing_separator_and_empty_entries", { "b" }, {}, ":{a}::{b}:", "b" },
            SearchCase { "empty_path", { "a" }, { "b" }, "", std::nullopt },
            SearchCase { "not_installed_anywhere", {}, { "a" }, "{b}:{c}", std::nullopt }),
        [](const auto& info) { return std::string(info.param.name); });

    TEST(FFmpegSearchList, FixedCandidatesInOrder)
    {
        EXPECT_EQ(ffmpegCandidates(),
            (std::vector<std::string> { "/opt/homebrew/bin/ffmpeg", "/usr/local/bin/ffmpeg", "/usr/bin/ffmpeg" }));
    }

    TEST(FFmpegSearchList, ReadsThePathAsItIsNow)
    {
        // A missing PATH is restored as an empty one, not as unset.
        const char* saved = std::getenv("PATH");
        const std::string restore = saved ? saved : "";
        // The relative entry must be dropped, so only the two absolute folders follow the fixed
        // candidates.
        ASSERT_EQ(::setenv("PATH", "/snap/bin:relative:/home/user/bin", 1), 0);
        auto expected = ffmpegCandidates();
        expected.push_back("/snap/bin/ffmpeg");
        expected.push_back("/home/user/bin/ffmpeg");
        EXPECT_EQ(ffmpegSearchList(), expected);
        ::unsetenv("PATH");
        // With PATH unset nothing is added after the fixed candidates.
        EXPECT_EQ(ffmpegSearchList(), ffmpegCandidates());
        ::setenv("PATH", restore.c_str(), 1);
    }

} // namespace
} // namespace zt3
