// The framing kept for each picture: found again only for the same path and size, bounded
// in entries and bytes, and never thrown off by a damaged file.
#include "controller/FramingMemory.h"
#include "controller/WorkspaceFolders.h"
#include "core/FileIO.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zt3 {
namespace {

    using testing::TemporaryFolder;
    using Json = nlohmann::json;

    // Every field differs from the default Framing, and the doubles carry many significant digits,
    // so any rounding in the stored text makes the exact equality checks below fail.
    const Framing chosen { ScaleFilter::smooth, true, Fit::contain, { 0x12, 0xab, 0xff }, 3.141592653589793,
        0.1234567890123, 0.987654321 };

    // Two keys that differ in both path and size. Width 4000 lets a later test find the photo's
    // entry by searching the file's text.
    const MaterialKey photo { "/home/user/Pictures/photo.jpg", 4000, 3000 };
    const MaterialKey drawing { "/home/user/Pictures/drawing.png", 320, 240 };

    std::string contentOf(const std::filesystem::path& path)
    {
        // Returns the file's bytes unchanged, so the tests can compare the before and after
        // contents byte for byte.
        return readWholeFile(path);
    }

    void write(const std::filesystem::path& path, const std::string& bytes)
    {
        // Binary mode and truncation plant exactly the given bytes. Earlier content is not left
        // behind, and newlines are not translated.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }

    MaterialKey numbered(int index)
    {
        // Each index gets its own path and width. The width 100 + index stays positive, so every
        // key is one the memory accepts.
        return { "/pictures/" + std::to_string(index) + ".gif", 100 + index, 50 };
    }

    TEST(FramingMemory, AFullFramingComesBackExactlyAndTheLatestChoiceWins)
    {
        TemporaryFolder workspace;
        // A workspace with no file yet answers with nothing rather than failing.
        EXPECT_EQ(rememberedFraming(workspace.path(), photo), std::nullopt);

        rememberFraming(workspace.path(), photo, chosen);
        // A framing that differs from the default only in zoom is still remembered.
        rememberFraming(workspace.path(), drawing, Framing { .zoom = 2 });
        EXPECT_EQ(rememberedFraming(workspace.path(), photo), chosen);
        EXPECT_EQ(rememberedFraming(workspace.path(), drawing), Framing { .zoom = 2 });

        const Framing later { .fit = Fit::contain, .background = { 255, 255, 255 } };
        // Choosing again for the same key replaces the earlier framing instead of adding a second
        // entry.
        rememberFraming(workspace.path(), photo, later);
        EXPECT_EQ(rememberedFraming(workspace.path(), photo), later);
        // Same size but another path misses, so the path is part of the lookup and not just the
        // size.
        EXPECT_EQ(rememberedFraming(workspace.path(), { "/home/user/Pictures/other.jpg", 4000, 3000 }), std::nullopt);
        EXPECT_TRUE(std::filesystem::is_regular_file(workspace / "framings.json"));
    }

    TEST(FramingMemory, AnotherPictureSizeUnderTheSamePathGetsNothing)
    {
        TemporaryFolder workspace;
        rememberFraming(workspace.path(), photo, chosen);
        // Swapped dimensions and sizes off by one in either direction must each miss. A key
        // matches only on path, width and height together.
        for (const auto& [width, height] : { std::pair { 3000, 4000 }, { 4000, 2999 }, { 4001, 3000 } })
            EXPECT_EQ(rememberedFraming(workspace.path(), { photo.source, width, height }), std::nullopt)
                << width << "x" << height;

        // The picture at that path now is the one remembered; the old size is forgotten.
        rememberFraming(workspace.path(), { photo.source, 3000, 4000 }, Framing { .focusY = 0.1 });
        EXPECT_EQ(rememberedFraming(workspace.path(), { photo.source, 3000, 4000 }), Framing { .focusY = 0.1 });
        // Remembering the new size for that path drops the entry for the old size instead of
        // keeping both.
        EXPECT_EQ(rememberedFraming(workspace.path(), photo), std::nullopt);
    }

    TEST(FramingMemory, TheDefaultFramingForgetsThePictureAndKeepsTheOthers)
    {
        TemporaryFolder workspace;
        rememberFraming(workspace.path(), photo, chosen);
        rememberFraming(workspace.path(), drawing, chosen);
        // Remembering the default framing removes the picture's entry rather than storing a
        // default.
        rememberFraming(workspace.path(), photo, Framing {});
        EXPECT_EQ(rememberedFraming(workspace.path(), photo), std::nullopt);
        EXPECT_EQ(rememberedFraming(workspace.path(), drawing), chosen);
        // The width's digits must be absent from the text itself. This shows the entry is gone
        // from the file, not merely skipped on reading.
        EXPECT_EQ(contentOf(workspace / "framings.json").find(std::to_string(photo.width)), std::string::npos);

        // Nothing remembered and nothing to remember: no file is made.
        TemporaryFolder empty;
        // With no file and only a default to store, the memory has nothing to keep and must not
        // create the file.
        rememberFraming(empty.path(), photo, Framing {});
        EXPECT_FALSE(std::filesystem::exists(empty / "framings.json"));
    }

    TEST(FramingMemory, RememberingOneMoreThanTheLimitForgetsTheOneRememberedLongestAgo)
    {
        TemporaryFolder workspace;
        // With limit L, pictures 0 to L-1 fill the memory. Re-choosing 0 reorders them as 1, 2,
        // ..., L-1, 0. Adding picture L makes L+1 entries, so picture 1, chosen longest ago, is
        // dropped.
        const int limit = static_cast<int>(maximumRememberedFramings);
        for (int i = 0; i < limit; ++i)
            rememberFraming(workspace.path(), numbered(i), Framing { .zoom = 1.5 });
        // Choosing again makes picture 0 the most recent, so picture 1 is the oldest now.
        rememberFraming(workspace.path(), numbered(0), Framing { .zoom = 2 });
        rememberFraming(workspace.path(), numbered(limit), Framing { .zoom = 3 });

        // Only picture 1 is lost, even though picture 0 was stored first. Age is counted from the
        // latest choice, not the first.
        EXPECT_EQ(rememberedFraming(workspace.path(), numbered(1)), std::nullopt);
        EXPECT_EQ(rememberedFraming(workspace.path(), numbered(0)), Framing { .zoom = 2 });
        EXPECT_EQ(rememberedFraming(workspace.path(), numbered(2)), Framing { .zoom = 1.5 });
        EXPECT_EQ(rememberedFraming(workspace.path(), numbered(limit)), Framing { .zoom = 3 });
    }

    TEST(FramingMemory, PathsWithAnyBytesComeBackAndStayApart)
    {
        // The paths include bytes that are not valid UTF-8, a newline, a quote, a backslash, a
        // tab, non-Latin text and a relative path. All of them must survive the stored text
        // unchanged.
        const std::vector<std::string> paths { "/pictures/latin1-caf\xe9.png", "/pictures/broken-\xff\xfe\x80.gif",
            "/pictures/two\nlines.jpg", "/pictures/two", "/pictures/quote\"back\\slash\t.png",
            "/pictures/图片.heic", "relative/../picture.png" };
        const auto framingFor = [](std::size_t index) {
            // A distinct framing per path: focus X runs 0.05, 0.15, ... 0.65 for the seven paths,
            // all inside the accepted range. A mix-up between two paths therefore shows as a wrong
            // value.
            return Framing { .focusX = 0.05 + 0.1 * static_cast<double>(index) };
        };
        TemporaryFolder workspace;
        for (std::size_t i = 0; i < paths.size(); ++i)
            rememberFraming(workspace.path(), { paths[i], 200, 100 }, framingFor(i));
        for (std::size_t i = 0; i < paths.size(); ++i)
            EXPECT_EQ(rememberedFraming(workspace.path(), { paths[i], 200, 100 }), framingFor(i)) << paths[i];
        // This key shares a prefix with two stored paths but equals neither, so it must miss.
        // Paths are compared whole, newline included.
        EXPECT_EQ(rememberedFraming(workspace.path(), { "/pictures/two\n", 200, 100 }), std::nullopt);
    }

    TEST(FramingMemory, LongPathsNeverMakeTheFileTooLargeToReadBack)
    {
        TemporaryFolder workspace;
        // Each path's entry takes about a thirty-second of what a reader accepts.
        const auto longPath = [](int index) {
            // Forty such entries would take about forty thirty-seconds of the limit, more than the
            // file may hold. Older entries therefore have to be dropped by size, not only by
            // count.
            const std::string name(framingsFileLimit / 64, static_cast<char>('a' + index % 26));
            return MaterialKey { "/" + name + std::to_string(index), 640, 480 };
        };
        const int count = 40;
        for (int i = 0; i < count; ++i)
            rememberFraming(workspace.path(), longPath(i), chosen);

        // The size limit holds even though the count limit alone would have kept every entry.
        EXPECT_LE(std::filesystem::file_size(workspace / "framings.json"), framingsFileLimit);
        EXPECT_EQ(rememberedFraming(workspace.path(), longPath(count - 1)), chosen);
        // Index 15 surviving means the 25 most recent entries, 15 to 39, all fit. Index 0, the
        // oldest, must have been dropped.
        EXPECT_EQ(rememberedFraming(workspace.path(), longPath(count - 25)), chosen);
        EXPECT_EQ(rememberedFraming(workspace.path(), longPath(0)), std::nullopt);
    }

    // A file holding `photo` and `drawing`, with one field of the drawing's entry changed.
    void writeWithDrawingField(
        const std::filesystem::path& workspace, const char* field, const std::optional<Json>& value)
    {
        // Both entries are written through the real code first, so only the one edited field
        // departs from a sound file.
        rememberFraming(workspace, photo, chosen);
        rememberFraming(workspace, drawing, chosen);
        auto document = Json::parse(contentOf(framingsFile(workspace)));
        // The drawing's entry is found by its width 320, since the photo's entry has width 4000.
        for (auto& entry : document["framings"])
            if (entry["width"] == drawing.width) {
                // An empty optional stands for a missing field and erases it. Any other value
                // overwrites the field with that JSON value.
                if (value)
                    entry[field] = *value;
                else
                    entry.erase(field);
            }
        write(framingsFile(workspace), document.dump());
    }

    TEST(FramingMemory, AnEntryWithABadValueIsLostAloneAndTheRestSurvivesTheNextWrite)
    {
        struct Case {
            const char* field;
            std::optional<Json> value; // nothing: the field is missing
        };
        // Each case is wrong in type, form or range. The width 4294967616 is 320 plus 2^32, so a
        // reader that narrowed it to 32 bits would see 320 and wrongly accept it. Zooms 0.5 and
        // maximumZoom + 0.01 lie outside the zoom range, and focus values -0.01 and 1.01 lie
        // outside 0 to 1.
        const std::vector<Case> cases {
            { "source", std::nullopt }, { "source", 7 }, { "source", "abc" }, { "source", "2f7g" },
            { "width", "320" }, { "width", 320.5 }, { "width", 0 }, { "width", -320 },
            { "width", 4294967616ULL }, { "height", nullptr }, { "height", Json::array({ 240 }) },
            { "scale", "bilinear" }, { "scale", 1 }, { "fit", "stretch" }, { "fit", true },
            { "dither", "true" }, { "dither", 1 }, { "background", "12ab" }, { "background", "12abfz" },
            { "background", "12abff00" }, { "background", 0x12abff }, { "zoom", 0.5 }, { "zoom", maximumZoom + 0.01 },
            { "zoom", "2" }, { "zoom", std::numeric_limits<double>::infinity() }, { "focusX", -0.01 },
            { "focusX", 1.01 }, { "focusY", Json::object() }, { "focusY", std::nullopt },
        };
        for (const auto& [field, value] : cases) {
            SCOPED_TRACE(std::string(field) + " = " + (value ? value->dump() : "missing"));
            TemporaryFolder workspace;
            writeWithDrawingField(workspace.path(), field, value);
            // Only the edited entry is lost. The photo's entry in the same file is still found.
            EXPECT_EQ(rememberedFraming(workspace.path(), drawing), std::nullopt);
            EXPECT_EQ(rememberedFraming(workspace.path(), photo), chosen);

            // The rewrite triggered by a new choice must carry the photo's valid entry forward,
            // not just the new one.
            rememberFraming(workspace.path(), numbered(1), Framing { .zoom = 4 });
            EXPECT_EQ(rememberedFraming(workspace.path(), numbered(1)), Framing { .zoom = 4 });
            EXPECT_EQ(rememberedFraming(workspace.path(), photo), chosen);
        }
    }

    TEST(FramingMemory, ADamagedFileRemembersNothingAndIsReplacedByTheNextChoice)
    {
        struct Case {
            const char* name;
            std::function<std::string(const std::string&)> damage; // from the sound file's text
        };
        // Each case turns the sound file's text into something unreadable. In the NaN case, 7 is
        // the length of "zoom": with its quotes, so NaN replaces the zoom value, and NaN is not
        // allowed in JSON. The oversized cases must be refused on size alone.
        const std::vector<Case> cases {
            { "truncated", [](const std::string& sound) { return sound.substr(0, sound.size() / 2); } },
            { "empty", [](const std::string&) { return std::string(); } },
            { "not text", [](const std::string&) { return std::string("\x89PNG\r\n\x1a\n\xff\xfe", 10); } },
            { "a list at the top", [](const std::string&) { return std::string("[{\"framings\": []}]"); } },
            { "entries not a list", [](const std::string&) { return std::string("{\"framings\": {\"a\": 1}}"); } },
            { "entries null", [](const std::string&) { return std::string("{\"framings\": null}"); } },
            { "NaN", [](const std::string& sound) { return sound.substr(0, sound.find("\"zoom\":") + 7) + "NaN}]}"; } },
            { "deeply nested", [](const std::string&) { return std::string(500000, '['); } },
            { "sound but over the size limit",
                [](const std::string& sound) { return sound + std::string(framingsFileLimit, ' '); } },
            { "huge", [](const std::string&) { return std::string(4 * framingsFileLimit, '{'); } },
        };
        for (const auto& [name, damage] : cases) {
            SCOPED_TRACE(name);
            TemporaryFolder workspace;
            rememberFraming(workspace.path(), photo, chosen);
            // The damaged text replaces the file that rememberFraming just wrote, so each case
            // starts from the real format.
            write(framingsFile(workspace.path()), damage(contentOf(framingsFile(workspace.path()))));
            std::optional<Framing> found;
            // Damage of any kind yields nothing instead of an exception reaching the caller.
            EXPECT_NO_THROW(found = rememberedFraming(workspace.path(), photo));
            EXPECT_EQ(found, std::nullopt);

            // The next choice writes a usable file over the damaged one and still keeps within the
            // size limit.
            rememberFraming(workspace.path(), drawing, Framing { .dither = true });
            EXPECT_EQ(rememberedFraming(workspace.path(), drawing), Framing { .dither = true });
            EXPECT_LE(std::filesystem::file_size(framingsFile(workspace.path())), framingsFileLimit);
        }
    }

    // A file that was read but not whole is never silently rewritten: the next choice moves
    // its bytes aside as framings.json.bad (replacing an older one, with one log line) and
    // writes its readable entries with the new one; a sound file is never set aside.
    TEST(FramingMemory, AFileNotReadWholeIsSetAsideAndItsReadableEntriesKept)
    {
        struct Case {
            const char* name;
            std::function<std::string(const std::string&)> damage; // from the text of 150 entries
            int readable;                                           // the oldest entries kept
            bool setAside;
        };
        // The trailing-comma case cuts the text at its final newline plus "]}" and adds a comma
        // before it. Every entry stays readable, but the file is no longer whole. Dropping the
        // last 40 bytes tears only the final entry, leaving 149.
        const std::vector<Case> cases {
            { "sound", [](const std::string& sound) { return sound; }, 150, false },
            { "a trailing comma",
                [](const std::string& sound) { return sound.substr(0, sound.rfind("\n]}")) + ",\n]}\n"; }, 150, true },
            { "torn in the last entry", [](const std::string& sound) { return sound.substr(0, sound.size() - 40); },
                149, true },
            { "garbage", [](const std::string&) { return std::string("\x89PNG\r\n\x1a\n\xff\xfe{[\"", 13); }, 0,
                true },
        };
        for (const auto& [name, damage, readable, setAside] : cases) {
            SCOPED_TRACE(name);
            TemporaryFolder workspace;
            const auto file = framingsFile(workspace.path());
            auto aside = file;
            aside += ".bad";
            // Zooms 1.01 to 1.50 give each of the 150 entries its own value, all at least 1.
            for (int index = 0; index < 150; ++index)
                rememberFraming(workspace.path(), numbered(index), Framing { .zoom = 1 + (index + 1) / 100.0 });
            const auto damaged = damage(contentOf(file));
            write(file, damaged);
            // An older set-aside file is planted so the test can tell whether it was replaced or
            // left alone.
            write(aside, "an older file set aside");

            ::testing::internal::CaptureStderr();
            rememberFraming(workspace.path(), photo, chosen);
            const auto log = ::testing::internal::GetCapturedStderr();

            EXPECT_EQ(contentOf(aside), setAside ? damaged : "an older file set aside");
            EXPECT_EQ(log.find("framings.json.bad") != std::string::npos, setAside) << log;
            EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), setAside ? 1 : 0) << log;
            const auto written = Json::parse(contentOf(file));
            // The readable entries plus the photo's are written. The sound case expects 151
            // entries, so it relies on the entry limit being at least 151.
            EXPECT_EQ(written["framings"].size(), static_cast<std::size_t>(readable) + 1);
            for (int index = 0; index < 150; ++index)
                EXPECT_EQ(rememberedFraming(workspace.path(), numbered(index)),
                    index < readable ? std::optional(Framing { .zoom = 1 + (index + 1) / 100.0 }) : std::nullopt)
                    << index;
            EXPECT_EQ(rememberedFraming(workspace.path(), photo), chosen);
        }
    }

    TEST(FramingMemory, APipeInPlaceOfTheFileIsNeitherWaitedOnNorReplaced)
    {
        TemporaryFolder workspace;
        // Opening a FIFO for reading blocks until a writer appears. The read below would hang if
        // the memory opened it blindly.
        ASSERT_EQ(::mkfifo(framingsFile(workspace.path()).c_str(), 0600), 0);
        EXPECT_EQ(rememberedFraming(workspace.path(), photo), std::nullopt);
        // Writing must fail with an exception rather than replace the pipe; the next check
        // confirms the pipe is still there.
        EXPECT_ANY_THROW(rememberFraming(workspace.path(), photo, chosen));
        EXPECT_TRUE(std::filesystem::is_fifo(framingsFile(workspace.path())));
    }

    TEST(FramingMemory, AWorkspaceThatCannotBeWrittenThrowsAndKeepsTheOldFile)
    {
        struct Case {
            const char* name;
            std::function<std::filesystem::path(const std::filesystem::path&)> prepare; // gives the workspace
        };
        std::vector<Case> cases {
            { "file marked read-only",
                [](const std::filesystem::path& folder) {
                    rememberFraming(folder, photo, chosen);
                    // The file is now readable but not writable by its owner.
                    std::filesystem::permissions(framingsFile(folder), std::filesystem::perms::owner_read);
                    return folder;
                } },
            { "workspace inside a plain file",
                [](const std::filesystem::path& folder) {
                    write(folder / "plain", "x");
                    // The workspace lies under a regular file, so no folder or file can be made
                    // there.
                    return folder / "plain" / "workspace";
                } },
            { "framings file is a folder",
                [](const std::filesystem::path& folder) {
                    // A directory occupies the framings file's name, so no file can be written in
                    // its place.
                    std::filesystem::create_directory(framingsFile(folder));
                    return folder;
                } },
        };
        // The superuser writes in any folder; the folder's bits stop everyone else.
        if (::geteuid() != 0)
            cases.push_back({ "folder without write permission", [](const std::filesystem::path& folder) {
                                 rememberFraming(folder, photo, chosen);
                                 // Without write permission the folder can still be listed and
                                 // entered, but no entry in it can be created, renamed or removed.
                                 std::filesystem::permissions(folder,
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
                                 return folder;
                             } });
        for (const auto& [name, prepare] : cases) {
            SCOPED_TRACE(name);
            TemporaryFolder temporary;
            const auto workspace = prepare(temporary.path());
            const auto file = framingsFile(workspace);
            // Only the read-only file case and the no-write-permission folder case start with a
            // readable old file to compare against.
            const bool hadFile = std::filesystem::is_regular_file(file);
            const auto before = hadFile ? contentOf(file) : std::string();

            EXPECT_ANY_THROW(rememberFraming(workspace, drawing, Framing { .zoom = 5 }));
            if (hadFile) {
                // Even forgetting, which only removes an entry, must throw rather than claim
                // success. The old file must stay byte for byte.
                EXPECT_ANY_THROW(rememberFraming(workspace, photo, Framing {}));
                EXPECT_EQ(contentOf(file), before);
                EXPECT_EQ(rememberedFraming(workspace, photo), chosen);
            }
            EXPECT_EQ(rememberedFraming(workspace, drawing), std::nullopt);
            // Full rights are restored on the temporary folder. A folder without write permission
            // would keep its entries from being deleted afterwards.
            std::filesystem::permissions(temporary.path(), std::filesystem::perms::owner_all);
        }
    }

    TEST(FramingMemory, AFramingOutsideItsRangesIsRefusedAndNothingIsWritten)
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // Each case breaks one range. A zoom of 0.99 lies just below 1, NaN fails every
        // comparison, and zero or negative sizes are refused as keys.
        const std::vector<std::pair<MaterialKey, Framing>> cases {
            { photo, { .zoom = 0.99 } }, { photo, { .zoom = maximumZoom * 2 } }, { photo, { .zoom = nan } },
            { photo, { .focusX = -0.5 } }, { photo, { .focusY = 1.5 } }, { photo, { .focusX = nan } },
            { { photo.source, 0, 3000 }, chosen }, { { photo.source, 4000, -1 }, chosen },
        };
        for (const auto& [key, framing] : cases) {
            TemporaryFolder workspace;
            rememberFraming(workspace.path(), drawing, chosen);
            const auto before = contentOf(framingsFile(workspace.path()));
            // The refusal is std::invalid_argument specifically, raised before the file is
            // touched.
            EXPECT_THROW(rememberFraming(workspace.path(), key, framing), std::invalid_argument)
                << framing.zoom << " " << framing.focusX << " " << framing.focusY << " " << key.width << "x"
                << key.height;
            // The file written for the drawing must be exactly as it was; a refused framing
            // changes nothing.
            EXPECT_EQ(contentOf(framingsFile(workspace.path())), before);
        }
    }

} // namespace
} // namespace zt3
