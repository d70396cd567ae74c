// A line of the log stays one line whatever names it holds: nothing in a name can start
// a line of its own, move a terminal's cursor or reorder what is read.
#include "texts/LoggedLine.h"

#include <gtest/gtest.h>

#include <QList>

namespace zt3 {
namespace {

    const QString breakMark = QString(QChar(0x23CE));

    struct LineCase {
        const char* label;
        QString text;
        QString logged;
    };
    void PrintTo(const LineCase& value, std::ostream* out) { *out << value.label; }

    class LoggedLineTest : public ::testing::TestWithParam<LineCase> { };

    TEST_P(LoggedLineTest, WritesTheTextAsOneVisibleLine)
    {
        const auto logged = loggedLine(GetParam().text);
        EXPECT_EQ(logged, GetParam().logged);
        for (const uint c : logged.toUcs4())
            EXPECT_FALSE(c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029) << "U+" << std::hex << c;
    }

    INSTANTIATE_TEST_SUITE_P(Lines, LoggedLineTest,
        ::testing::Values(LineCase { "Plain", QStringLiteral("开始解析 猫.gif"), QStringLiteral("开始解析 猫.gif") },
            LineCase { "FakeLineKeptInItsOwn", QStringLiteral("开始解析 a\n[ZT-3] 逐页确认写入完成.png"),
                QStringLiteral("开始解析 a") + breakMark + QStringLiteral("[ZT-3] 逐页确认写入完成.png") },
            LineCase { "EveryLineBreakMarked", QStringLiteral("one\ntwo\r\nthree\rfour\u2028five\u2029six\u0085seven\vx\fy"),
                QStringLiteral("one") + breakMark + QStringLiteral("two") + breakMark + QStringLiteral("three")
                    + breakMark + QStringLiteral("four") + breakMark + QStringLiteral("five") + breakMark
                    + QStringLiteral("six") + breakMark + QStringLiteral("seven") + breakMark + QStringLiteral("x")
                    + breakMark + QStringLiteral("y") },
            LineCase { "ControlsEscapedWithTheirCode", QStringLiteral("a\tb\u001B[2Kc\u0007d\u007Fe\u009Bf"),
                QStringLiteral("a\\u0009b\\u001B[2Kc\\u0007d\\u007Fe\\u009Bf") },
            LineCase { "BidiControlsEscaped", QStringLiteral("cat\u202Efig.png\u2066"),
                QStringLiteral("cat\\u202Efig.png\\u2066") },
            LineCase { "CharactersOutsideTheBasicPlaneKept", QStringLiteral("🙂.gif"), QStringLiteral("🙂.gif") },
            LineCase { "Empty", QString(), QString() }),
        [](const auto& info) { return std::string(info.param.label); });

    // Bytes as the system gives them: UTF-8 as loggedLine writes it; anything else with
    // every byte outside printable ASCII shown by its value.
    TEST(LoggedLineBytes, ShowsEveryByteThatIsNoPrintableText)
    {
        const struct {
            const char* label;
            std::string bytes;
            std::string logged;
        } cases[] = {
            { "Plain", "/w/猫 1.gif", "/w/猫 1.gif" },
            { "UTF-8 as loggedLine", "/w/a\nb\x1b[2J\u202E.gif", "/w/a⏎b\\u001B[2J\\u202E.gif" },
            { "Not UTF-8", "/w/\xff\x1b[2J\n.gif", "/w/\\xFF\\x1B[2J\\x0A.gif" },
            { "Raw C1 control", "a\x9b" "31m", "a\\x9B31m" },
            { "Empty", "", "" },
        };
        for (const auto& c : cases)
            EXPECT_EQ(loggedLineBytes(c.bytes), c.logged) << c.label;
    }

} // namespace
} // namespace zt3
