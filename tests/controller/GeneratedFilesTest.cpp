#include "controller/GeneratedFiles.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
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

    TEST(GeneratedFiles, LeftoversOfKilledRunsGoCompleteSetsBurnCopiesAndOtherFilesStay)
    {
        TemporaryFolder temporary;
        const auto folder = temporary.path();
        const std::string image(921'600, 'i');
        const std::string gif = "GIF89a...;";
        const auto set = [&](const std::string& stem, const std::string& animation,
                             const std::vector<std::pair<std::string, std::string>>& previews) {
            write(folder / ("animation-st7735-096-" + stem + ".bin"), animation);
            for (const auto& [suffix, content] : previews)
                write(folder / ("preview-st7735-096-" + stem + suffix + ".gif"), content);
        };
        const std::vector<std::pair<std::string, std::string>> allPreviews { { "", gif }, { "-orientation-1", gif },
            { "-orientation-2", gif }, { "-orientation-3", gif } };

        // Complete, with an intermediate and an atomic write's temporary file beside it.
        set("2024-05-01T081530Z", image, allPreviews);
        write(folder / "animation-st7735-096-2024-05-01T081530Z.rgb24", "rgb");
        write(folder / ".animation-st7735-096-2024-05-01T081530Z.bin.Ab12Cd", "tmp");
        // Complete, with a suffixed stem.
        set("2024-05-01T081530Z-2", image, allPreviews);
        // Killed while making the orientation previews: the third is missing.
        set("2024-05-01T081531Z", image, { { "", gif }, { "-orientation-1", gif }, { "-orientation-2", gif } });
        // Killed while ffmpeg wrote the last preview: it lacks the GIF trailer.
        set("2024-05-01T081532Z", image,
            { { "", gif }, { "-orientation-1", gif }, { "-orientation-2", gif }, { "-orientation-3", "GIF89a.." } });
        // Killed before the image was written: only the empty claim and an intermediate.
        set("2024-05-01T081533Z", "", {});
        write(folder / "animation-st7735-096-2024-05-01T081533Z.source.ppm", "P6");
        // A conversion's own intermediates, whichever set they served.
        write(folder / ".zt3-Q1w2E3.rgb24", "rgb");
        write(folder / ".zt3-a9B8c7.ppm", "P6");
        // An image of the wrong size with every preview.
        set("2024-05-01T081534Z", image.substr(1), allPreviews);
        // Burn copies: one whole, one cut short, one temporary.
        write(folder / "burn-1-2024-05-01T081535Z.bin", image);
        write(folder / "burn-2-2024-05-01T081536Z.bin", "");
        write(folder / ".burn-3-2024-05-01T081537Z.bin.Zz99Yy", "tmp");
        // Not ours: stays whatever it looks like.
        write(folder / "notes.txt", "");
        write(folder / "animation-other-layout-2024-05-01T081538Z.bin", "");
        std::filesystem::create_directory(folder / "kept-folder");

        removeLeftoversOfKilledRuns(folder, profile);

        const std::set<std::string> expected {
            "animation-st7735-096-2024-05-01T081530Z.bin",
            "preview-st7735-096-2024-05-01T081530Z.gif",
            "preview-st7735-096-2024-05-01T081530Z-orientation-1.gif",
            "preview-st7735-096-2024-05-01T081530Z-orientation-2.gif",
            "preview-st7735-096-2024-05-01T081530Z-orientation-3.gif",
            "animation-st7735-096-2024-05-01T081530Z-2.bin",
            "preview-st7735-096-2024-05-01T081530Z-2.gif",
            "preview-st7735-096-2024-05-01T081530Z-2-orientation-1.gif",
            "preview-st7735-096-2024-05-01T081530Z-2-orientation-2.gif",
            "preview-st7735-096-2024-05-01T081530Z-2-orientation-3.gif",
            "burn-1-2024-05-01T081535Z.bin",
            "notes.txt",
            "animation-other-layout-2024-05-01T081538Z.bin",
            "kept-folder",
        };
        EXPECT_EQ(namesIn(folder), expected);
    }

    TEST(GeneratedFiles, AMissingFolderIsNothingToClean)
    {
        TemporaryFolder temporary;
        EXPECT_NO_THROW(removeLeftoversOfKilledRuns(temporary.path() / "generated", profile));
    }

} // namespace
} // namespace zt3::testing
