// User texts live in src/texts; no other folder of src/ words anything itself, nor quotes
// a sentence in a comment.
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zt3 {
namespace {

    namespace fs = std::filesystem;

    // Skipped only as folders directly under the searched root; a deeper folder named texts is
    // still searched.
    const std::set<std::string> foldersNotLookedAt { "texts" };

    // Han characters, CJK punctuation ("。", "、") and full-width forms ("：", "（").
    bool isChinese(char32_t c)
    {
        // Unicode ranges: CJK symbols and punctuation, the unified and compatibility ideographs
        // with extension A, half- and full-width forms, and planes 2 and 3. Signs such as ×, °, …
        // and curly quotes fall outside, as the planted Signs.cpp line needs.
        return (c >= 0x3000 && c <= 0x303F) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF)
            || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
    }

    bool holdsChinese(std::string_view line)
    {
        for (std::size_t index = 0; index < line.size();) {
            const auto lead = static_cast<unsigned char>(line[index]);
            // The length comes from the lead byte alone; a stray continuation byte counts as one
            // character, so malformed text still moves the scan on.
            const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            // The mask keeps the lead byte's payload bits, and each continuation byte adds six
            // more, stopping at the line's end. For 。 (E3 80 82): 0xE3 & 0x0F = 0x3, then 0xC0,
            // then 0x3002, which lies inside the first range.
            char32_t c = length == 1 ? lead : lead & (0x7F >> length);
            for (std::size_t next = 1; next < length && index + next < line.size(); ++next)
                c = (c << 6) | (static_cast<unsigned char>(line[index + next]) & 0x3F);
            if (isChinese(c))
                return true;
            index += length;
        }
        return false;
    }

    // "path:line" of every line under `root` that holds Chinese, outside the folders not looked at.
    std::vector<std::string> linesWithChinese(const fs::path& root)
    {
        std::vector<std::string> found;
        for (auto entry = fs::recursive_directory_iterator(root); entry != fs::recursive_directory_iterator(); ++entry) {
            // Recursion is cancelled before the iterator steps into the folder; the folder's own
            // entry is then dropped by the regular-file check.
            if (entry->is_directory() && entry.depth() == 0 && foldersNotLookedAt.contains(entry->path().filename()))
                entry.disable_recursion_pending();
            if (!entry->is_regular_file())
                continue;
            std::ifstream file(entry->path(), std::ios::binary);
            std::string line;
            for (int number = 1; std::getline(file, line); ++number)
                if (holdsChinese(line))
                    found.push_back(fs::relative(entry->path(), root).string() + ":" + std::to_string(number));
        }
        return found;
    }

    TEST(ChineseOutsideTexts, NoneOutsideTheTextsModule)
    {
        const auto found = linesWithChinese(fs::path(ZT3_SOURCE_DIR) / "src");
        EXPECT_TRUE(found.empty()) << ::testing::PrintToString(found);
    }

    TEST(ChineseOutsideTexts, TheSearchFindsAPlantedSentenceAndNothingElse)
    {
        // Only texts/ is skipped and Signs.cpp holds no Chinese, so four lines are expected.
        testing::TemporaryFolder src;
        fs::create_directories(src / "conversion");
        fs::create_directories(src / "texts");
        fs::create_directories(src / "cli");
        fs::create_directories(src / "ui");
        fs::create_directories(src / "controller");
        std::ofstream(src / "conversion" / "Signs.cpp") << "// 160×80 · 90° … “quoted” — ok\n";
        std::ofstream(src / "texts" / "Texts.cpp") << "\"无法读取这个文件。\"\n";
        std::ofstream(src / "cli" / "Main.cpp") << "int a;\n\nthrow AppError(\"未知屏幕布局\");\n";
        std::ofstream(src / "Entry.cpp") << "// 全角：only punctuation\n";
        std::ofstream(src / "ui" / "Window.cpp") << "label(readyPhase());\n// the \"就绪\" line\n";
        std::ofstream(src / "controller" / "Flow.cpp") << "showPhase(QStringLiteral(\"完成\"));\n";

        std::vector<std::string> found = linesWithChinese(src.path());
        // Directory iteration order is unspecified, so the result is sorted before the comparison.
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, (std::vector<std::string> { "Entry.cpp:1", "cli/Main.cpp:3", "controller/Flow.cpp:1", "ui/Window.cpp:2" }));
    }

} // namespace
} // namespace zt3
