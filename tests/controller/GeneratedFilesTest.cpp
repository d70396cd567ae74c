#include "controller/GeneratedFiles.h"
#include "conversion/Preparation.h"
#include "conversion/Transform.h"
#include "core/AppError.h"
#include "core/FileIO.h"
#include "core/OutputClaim.h"
#include "support/StoppedCommit.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace zt3::testing {
namespace {

    const auto& profile = ScreenProfile::st7735_096;

    std::set<std::string> namesIn(const std::filesystem::path& folder)
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
    }

    void write(const std::filesystem::path& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    TEST(GeneratedFiles, EveryClaimGetsItsOwnStemEvenFromManyThreadsInOneSecond)
    {
        TemporaryFolder temporary;
        const auto folder = temporary.path();
        std::mutex lock;
        std::vector<ConversionFiles> claims;
        std::vector<std::thread> workbenches;
        for (int i = 0; i < 6; ++i)
            workbenches.emplace_back([&] {
                for (int k = 0; k < 5; ++k) {
                    auto files = claimConversionFiles(folder, profile);
                    const std::lock_guard guard(lock);
                    claims.push_back(std::move(files));
                }
            });
        for (auto& thread : workbenches)
            thread.join();

        std::set<std::filesystem::path> names;
        const std::regex animation(R"(animation-st7735-096-(\d{4}-\d\d-\d\dT\d{6}Z(-\d+)?)\.bin)");
        for (const auto& files : claims) {
            std::smatch stem;
            const auto name = files.animation.filename().string();
            ASSERT_TRUE(std::regex_match(name, stem, animation)) << name;
            // The claim is the empty animation file itself, filled by the conversion later.
            EXPECT_EQ(std::filesystem::file_size(files.animation), 0u);
            EXPECT_EQ(files.preview, folder / ("preview-st7735-096-" + stem[1].str() + ".gif"));
            EXPECT_EQ(files.orientedPreview(OrientationCompensation::mirrorVertical),
                folder / ("preview-st7735-096-" + stem[1].str() + "-orientation-3.gif"));
            names.insert(files.animation);
            names.insert(files.preview);
        }
        EXPECT_EQ(names.size(), 2 * claims.size());
    }

    TEST(GeneratedFiles, AStemWhosePreviewsExistIsPassedOverAndBurnCopiesAreClaimedToo)
    {
        TemporaryFolder temporary;
        const auto folder = temporary.path();
        const auto first = claimConversionFiles(folder, profile);
        // An orphan preview with the next stems (from a copy, say) must not be overwritten.
        const auto stamp = first.animation.stem().string().substr(std::string("animation-st7735-096-").size(), 18);
        for (int n = 2; n <= 4; ++n)
            write(folder / ("preview-st7735-096-" + stamp + "-" + std::to_string(n) + "-orientation-1.gif"), "x");
        const auto second = claimConversionFiles(folder, profile);
        EXPECT_NE(second.animation, first.animation);
        EXPECT_FALSE(std::filesystem::exists(second.orientedPreview(OrientationCompensation::rotate180)));

        const auto burnA = claimBurnCopy(folder, OrientationCompensation::rotate180);
        const auto burnB = claimBurnCopy(folder, OrientationCompensation::rotate180);
        EXPECT_NE(burnA, burnB);
        EXPECT_TRUE(std::regex_match(burnA.filename().string(), std::regex(R"(burn-1-\d{4}-\d\d-\d\dT\d{6}Z(-\d+)?\.bin)")));
    }

    // Only what a step of ours left half-made goes, known by how it was made: claim
    // markers with their still-empty claims, atomic-write temporaries and intermediates.
    // Whatever a user made of the folder stays, however incomplete it looks.
    TEST(GeneratedFiles, StartUpRemovesOnlyHalfMadeFilesOfOursAndNamesEach)
    {
        TemporaryFolder temporary;
        const auto folder = temporary.path();
        const std::string image(921'600, 'i');
        const std::string gif = "GIF89a...;";
        const std::string stem = "animation-st7735-096-2024-05-01T0815";

        // Killed right after claiming: the marker and the empty claim.
        const auto killedClaim = folder / (stem + "30Z.bin");
        ASSERT_TRUE(claimOutputFile(killedClaim));
        // Killed after the commit filled the claim but before its marker went: the image stays.
        const auto filledClaim = folder / (stem + "31Z.bin");
        ASSERT_TRUE(claimOutputFile(filledClaim));
        write(filledClaim, image);
        // A burn copy claimed and killed, and its atomic write's temporary file.
        const auto burnClaim = folder / "burn-2-2024-05-01T081536Z.bin";
        ASSERT_TRUE(claimOutputFile(burnClaim));
        write(folder / ".burn-2-2024-05-01T081536Z.bin.Zz99Yy", "tmp");
        write(folder / ".animation-st7735-096-2024-05-01T081532Z.bin.Ab12Cd.old", "old");
        // A conversion's own intermediates.
        write(folder / ".zt3-Q1w2E3.rgb24", "rgb");
        write(folder / ".zt3-a9B8c7.ppm", "P6");

        // The user's: copies, renamed files, an incomplete set, an empty file, a hand-made
        // hidden file that merely starts like a temporary.
        const std::set<std::string> users {
            "animation-st7735-096-2024-05-01T081540Z (copy).bin",
            "animation-st7735-096-2024-05-01T081540Z-good.bin",
            "animation-st7735-096-2024-05-01T081541Z.bin",
            "preview-st7735-096-2024-05-01T081541Z.gif",
            "preview-st7735-096-2024-05-01T081541Z-orientation-1.gif",
            "animation-st7735-096-2024-05-01T081542Z.bin",
            "burn-1-2024-05-01T081535Z.bin",
            ".animation-notes",
            "notes.txt",
        };
        for (const auto& name : users)
            write(folder / name, name.ends_with(".gif") ? gif : name == "notes.txt" ? "" : image);
        write(folder / "animation-st7735-096-2024-05-01T081542Z.bin", "");

        const auto removed = removeLeftoversOfKilledRuns(folder);

        std::set<std::string> expected = users;
        expected.insert(filledClaim.filename().string());
        EXPECT_EQ(namesIn(folder), expected);
        EXPECT_EQ(std::filesystem::file_size(filledClaim), image.size());
        std::set<std::string> removedNames;
        for (const auto& path : removed)
            removedNames.insert(path.filename().string());
        const std::set<std::string> expectedRemoved { killedClaim.filename().string(),
            claimMarkerOf(killedClaim).filename().string(), claimMarkerOf(filledClaim).filename().string(),
            burnClaim.filename().string(), claimMarkerOf(burnClaim).filename().string(),
            ".burn-2-2024-05-01T081536Z.bin.Zz99Yy", ".animation-st7735-096-2024-05-01T081532Z.bin.Ab12Cd.old",
            ".zt3-Q1w2E3.rgb24", ".zt3-a9B8c7.ppm" };
        EXPECT_EQ(removedNames, expectedRemoved);
    }

    // A conversion or a burn copy that fails removes its own empty claim at once, not at
    // the next start, and leaves nothing else behind.
    TEST(GeneratedFiles, AFailedStepRemovesItsEmptyClaimAtOnce)
    {
        TemporaryFolder temporary;
        const auto folder = temporary.path();
        write(folder / "notes.txt", "not a picture\n");
        write(folder / "short.bin", "too short");

        const auto files = claimConversionFiles(folder, profile);
        EXPECT_THROW(prepareMediaFiles(folder / "notes.txt", files.animation, files.preview, "/bin/false", profile,
                         { { OrientationCompensation::rotate180, files.orientedPreview(OrientationCompensation::rotate180) } }),
            AppError);
        const auto burn = claimBurnCopy(folder, OrientationCompensation::mirrorVertical);
        EXPECT_THROW(transformRGB565(folder / "short.bin", burn, OrientationCompensation::mirrorVertical, profile), AppError);

        EXPECT_EQ(namesIn(folder), (std::set<std::string> { "notes.txt", "short.bin" }));
    }

    // The window's framing rewrite replaces a material's raw image and its four previews
    // together. Killed after any of its renames, the workbench's next start finishes it
    // before it removes leftovers: the five files are the whole new set, nothing hidden stays.
    TEST(GeneratedFiles, AFramingRewriteKilledHalfWayIsWholeAfterTheNextStart)
    {
        TemporaryFolder temporary;
        const auto folder = temporary / "generated";
        std::filesystem::create_directory(folder);
        const auto files = claimConversionFiles(folder, profile);
        std::map<OrientationCompensation, std::filesystem::path> turned;
        for (const auto orientation : allOrientations)
            if (orientation != OrientationCompensation::normal)
                turned[orientation] = files.orientedPreview(orientation);
        std::vector<std::filesystem::path> all { files.animation, files.preview };
        for (const auto& [orientation, path] : turned)
            all.push_back(path);
        const auto contents = [&] {
            std::vector<std::string> held;
            for (const auto& path : all)
                held.push_back(readWholeFile(path));
            return held;
        };
        std::string zoomedOut(static_cast<std::size_t>(profile.byteCount()), '\x11');
        std::string zoomedIn(static_cast<std::size_t>(profile.byteCount()), '\x11');
        for (std::size_t i = 0; i < zoomedIn.size(); i += 7)
            zoomedIn[i] = '\xf0';
        writeAnimationFiles(zoomedIn, files.animation, files.preview, profile, turned);
        const auto newSet = contents();
        writeAnimationFiles(zoomedOut, files.animation, files.preview, profile, turned);
        const auto oldSet = contents();
        ASSERT_NE(oldSet, newSet);

        // Step 0: the journal is on disk; k: k of the 5 files in place; 6: only the journal.
        for (std::size_t step = 0; step <= all.size() + 1; ++step) {
            SCOPED_TRACE(step);
            writeAnimationFiles(zoomedOut, files.animation, files.preview, profile, turned);
            ASSERT_TRUE(stoppedAtCommitStep(step,
                [&] { writeAnimationFiles(zoomedIn, files.animation, files.preview, profile, turned); }));
            removeLeftoversOfKilledRuns(folder);
            EXPECT_EQ(contents(), newSet);
            for (const auto& name : namesIn(folder))
                EXPECT_FALSE(name.starts_with(".")) << name;
        }
    }

    TEST(GeneratedFiles, AMissingFolderIsNothingToClean)
    {
        TemporaryFolder temporary;
        EXPECT_TRUE(removeLeftoversOfKilledRuns(temporary.path() / "generated").empty());
    }

} // namespace
} // namespace zt3::testing
