// A file name set into a line of the window keeps to its place: nothing in it can reorder
// the line or break it.
#include "texts/ShownName.h"

#include <gtest/gtest.h>

namespace zt3 {
namespace {

    // U+2068 and U+2069 are the Unicode first-strong isolate and pop-directional-isolate marks, so
    // every expected result is wrapped in one isolate of its own.
    const QString isolateStart = QString(QChar(0x2068));
    const QString isolateEnd = QString(QChar(0x2069));
    // This mark replaces each line break in a shown name, as the LineBreaksMarked case expects.
    const QString breakMark = QString(QChar(0x23CE));

    // Every shownName result must have this form, so even an empty name gives the two marks with
    // nothing between them.
    QString isolated(const QString& inner) { return isolateStart + inner + isolateEnd; }

    struct NameCase {
        const char* label;
        QString name;
        QString shown; // between the isolate's marks
    };
    void PrintTo(const NameCase& value, std::ostream* out) { *out << value.label; }

    class ShownNameTest : public ::testing::TestWithParam<NameCase> { };

    TEST_P(ShownNameTest, ShowsTheNameAsPlainTextInItsOwnIsolate)
    {
        EXPECT_EQ(shownName(GetParam().name), isolated(GetParam().shown));
    }

    // Bidi controls are dropped, not escaped; line breaks become the mark, with "\r\n" becoming a
    // single mark; other controls become U+FFFD. In the emoji case the surrogate pair is kept
    // whole while the override after it goes.
    INSTANTIATE_TEST_SUITE_P(Names, ShownNameTest,
        ::testing::Values(NameCase { "Plain", QStringLiteral("猫.gif"), QStringLiteral("猫.gif") },
            NameCase { "RightToLeftLettersKept", QStringLiteral("שלום.gif"), QStringLiteral("שלום.gif") },
            NameCase { "OverrideDropped", QStringLiteral("cat\u202Efig.png"), QStringLiteral("catfig.png") },
            NameCase { "EveryBidiControlDropped",
                QStringLiteral("a\u202Ab\u202Bc\u202Cd\u202De\u2066f\u2067g\u2068h\u2069i\u200Ej\u200Fk\u061Cl"),
                QStringLiteral("abcdefghijkl") },
            NameCase { "LineBreaksMarked", QStringLiteral("one\ntwo\r\nthree\rfour\u2028five\u2029six"),
                QStringLiteral("one") + breakMark + QStringLiteral("two") + breakMark + QStringLiteral("three")
                    + breakMark + QStringLiteral("four") + breakMark + QStringLiteral("five") + breakMark
                    + QStringLiteral("six") },
            NameCase { "OtherControlsReplaced", QStringLiteral("a\tb\u0007c\u009Bd"),
                QStringLiteral("a\uFFFDb\uFFFDc\uFFFDd") },
            NameCase { "CharactersOutsideTheBasicPlaneKept", QStringLiteral("🙂\u202E.gif"), QStringLiteral("🙂.gif") },
            NameCase { "Empty", QString(), QString() }),
        [](const auto& info) { return std::string(info.param.label); });

} // namespace
} // namespace zt3
