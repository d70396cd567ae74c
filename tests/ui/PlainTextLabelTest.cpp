// A note kept to its room: as high for every text, cut where the text needs more lines,
// and then whole in its tool tip and its accessible description.
#include "ui/PlainTextLabel.h"
#include "ui/Theme.h"

#include <QAccessible>
#include <QHelpEvent>
#include <QToolTip>

#include "WidgetTestSupport.h"

namespace zt3::test {
namespace {

    // The width every label is laid out at, and the most any shown line may advance.
    constexpr int noteWidth = 390;

    // `lines` is the room given to setLineRoom, and `cut` is what isCut must report.
    struct RoomCase {
        const char* what;
        int lines;
        QString text;
        bool cut;
        QString shownStart; // what the first line shown starts with
        QString shownEnd;   // and the last one ends with
    };

    QString repeated(const QString& piece, int times)
    {
        QString result;
        for (int i = 0; i < times; ++i)
            result += piece;
        return result;
    }

    // Hides any earlier tip, then sends a ToolTip help event at local (4, 4) with the matching
    // global point. It returns the tip's text if one became visible, else an empty string.
    QString toolTipShownFor(PlainTextLabel& label)
    {
        QToolTip::hideText();
        QHelpEvent help(QEvent::ToolTip, QPoint(4, 4), label.mapToGlobal(QPoint(4, 4)));
        QApplication::sendEvent(&label, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }

    TEST(PlainTextLabel, KeepsItsRoomAndShowsACutTextWholeInItsToolTipAndDescription)
    {
        const QString name = repeated(QStringLiteral("像素动画工作台的素材"), 7) + QStringLiteral(".gif");
        const QString framing = QStringLiteral("居中铺满 · 最近邻缩放 · 多余部分裁切 · 不留黑边");
        const QString longFraming = repeated(framing + QStringLiteral(" · "), 4) + QStringLiteral("抖动");
        const QString summary = QStringLiteral("源尺寸 480×270  ·  GIF 动画\n输出 36 帧  ·  160×80");
        const std::vector<RoomCase> cases {
            { "one short line in two lines' room", 2, framing, false, framing, framing },
            { "empty", 4, QString(), false, QString(), QString() },
            { "a paragraph longer than its room", 2, longFraming, true, QStringLiteral("居中铺满"), QStringLiteral("抖动") },
            { "a long name over three paragraphs", 4, name + QLatin1Char('\n') + summary, true, QStringLiteral("像素"),
                QStringLiteral("160×80") },
            { "more paragraphs than lines", 2, QStringLiteral("甲\n乙\n丙"), true, QStringLiteral("甲"),
                QString(QChar(0x2026)) },
        };

        // Keeps the first height seen for each room. Rooms 2 and 4 both recur in the cases, so
        // later texts in the same room must match it.
        std::map<int, int> heightForRoom;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            QWidget window;
            PlainTextLabel label(c.text, &window);
            label.setFont(systemFont(12, QFont::Normal));
            label.setLineRoom(c.lines);
            label.setGeometry(0, 0, noteWidth, label.heightForWidth(noteWidth));
            window.show();

            // The same height for every text in the same room, and as many lines as asked.
            const int height = label.heightForWidth(noteWidth);
            if (heightForRoom.contains(c.lines)) {
                EXPECT_EQ(height, heightForRoom[c.lines]);
            }
            heightForRoom[c.lines] = height;
            EXPECT_GE(height, c.lines * label.fontMetrics().ascent());
            // The height lies between `lines` and `lines + 1` ascents. With an ascent of 12 and a
            // room of 2, that is 24 to 35.
            EXPECT_LT(height, (c.lines + 1) * label.fontMetrics().ascent());
            // The minimum size hint matches, so a layout can't squeeze the note below its room.
            EXPECT_EQ(label.minimumSizeHint().height(), height);

            const QString shown = label.shownText();
            // Shown lines are joined by QChar::LineSeparator, so splitting on it counts the lines.
            const QStringList lines = shown.split(QChar::LineSeparator);
            EXPECT_EQ(label.isCut(), c.cut) << shown.toStdString();
            if (c.cut) {
                EXPECT_LE(lines.size(), c.lines);
                EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
                for (const auto& line : lines)
                    EXPECT_LE(label.fontMetrics().horizontalAdvance(line), noteWidth) << line.toStdString();
            } else {
                // An uncut text is shown as given, with each '\n' turned into a line separator.
                EXPECT_EQ(shown, QString(c.text).replace(QLatin1Char('\n'), QChar::LineSeparator));
            }
            // For the empty case, the split gives one empty line, and starting or ending with an
            // empty string always holds.
            EXPECT_TRUE(lines.first().startsWith(c.shownStart)) << shown.toStdString();
            EXPECT_TRUE(lines.last().endsWith(c.shownEnd)) << shown.toStdString();

            // The whole text where characters are left out; nothing more where none are.
            auto* accessible = QAccessible::queryAccessibleInterface(&label);
            ASSERT_NE(accessible, nullptr);
            EXPECT_EQ(accessible->text(QAccessible::Name), c.text);
            // The description and the tool tip carry the whole text only when it is cut. The name
            // always carries it.
            EXPECT_EQ(accessible->text(QAccessible::Description), c.cut ? c.text : QString());
            EXPECT_EQ(toolTipShownFor(label), c.cut ? c.text : QString());
        }
        // Hidden after the loop so that no tip from the last case outlives the test.
        QToolTip::hideText();
    }

} // namespace
} // namespace zt3::test
