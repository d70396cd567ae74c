// The page stands still: the notes that follow the material and the framing keep their
// room whatever they say, so that no control moves under the user's pointer when
// dithering is turned on, a picture is converted or the preview is zoomed. A note cut to
// its room is whole in its tool tip and its accessible description.
#include "FlowsHarness.h"
#include "WindowControls.h"
#include "WindowLayoutSupport.h"

#include "ui/PlainTextLabel.h"

#include <QAccessible>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

#include <map>

namespace zt3::testing {
namespace {

    class SteadyPage : public FlowTest {
    protected:
        using Places = std::map<Control, QRect>;

        // Every control that stands below or beside the notes, where it stands in the window.
        Places places()
        {
            settleLayout();
            auto* window = controller->window();
            Places result;
            for (const auto control : { Control::orientation, Control::scaling, Control::background, Control::dither,
                     Control::preview, Control::zoomOut, Control::zoomIn, Control::wholePicture,
                     Control::resetFraming, Control::readBack, Control::burn, Control::phase, Control::progress }) {
                auto* widget = window->control(control);
                result[control] = QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
            }
            return result;
        }

        void expectUnmoved(const Places& before, const char* step)
        {
            SCOPED_TRACE(step);
            const Places after = places();
            for (const auto& [control, place] : before)
                EXPECT_EQ(after.at(control), place) << "control " << static_cast<int>(control);
        }

        static QString toolTipOf(QWidget* widget)
        {
            QToolTip::hideText();
            QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), widget->mapToGlobal(QPoint(2, 2)));
            QApplication::sendEvent(widget, &help);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        }
    };

    TEST_F(SteadyPage, NoControlMovesWhenTheFramingOrTheMaterialChanges)
    {
        launch();
        auto* window = controller->window();
        const Places launched = places();

        const auto name = longChineseName(60);
        convert(makeQuarterGIF((name + QStringLiteral(".gif")).toStdString()));
        ASSERT_TRUE(window->materialText().contains(name));
        expectUnmoved(launched, "after a conversion with a 60-character name");

        emit window->ditherToggled(true);
        ASSERT_TRUE(waitUntilFramed());
        ASSERT_TRUE(window->framingNote().endsWith(QStringLiteral("抖动")));
        expectUnmoved(launched, "dithering turned on");

        for (int step = 0; step < 4; ++step)
            QTest::mouseClick(window->control(Control::zoomIn), Qt::LeftButton);
        ASSERT_TRUE(waitUntilFramed());
        expectUnmoved(launched, "zoomed in");

        // The longest framing note: a white background, smooth scaling, zoomed, dithered.
        window->choose(Control::background, 1);
        window->choose(Control::scaling, 1);
        ASSERT_TRUE(waitUntilFramed());
        expectUnmoved(launched, "the longest framing note");

        emit window->ditherToggled(false);
        QTest::mouseClick(window->control(Control::resetFraming), Qt::LeftButton);
        ASSERT_TRUE(waitUntilFramed());
        expectUnmoved(launched, "dithering off and the framing reset");
        EXPECT_TRUE(alerts.empty());
    }

    TEST_F(SteadyPage, AMaterialLineCutToItsRoomIsWholeInItsToolTipAndDescription)
    {
        launch();
        auto* window = controller->window();
        auto* material = qobject_cast<PlainTextLabel*>(window->control(Control::material));
        ASSERT_NE(material, nullptr);
        const auto name = longChineseName(60);
        convert(makeQuarterGIF((name + QStringLiteral(".gif")).toStdString()));
        settleLayout();
        const QString whole = window->materialText();
        ASSERT_TRUE(whole.contains(name));

        ASSERT_TRUE(material->isCut());
        const QStringList shown = material->shownText().split(QChar::LineSeparator);
        EXPECT_EQ(shown.size(), whole.count(QLatin1Char('\n')) + 1) << "a line to a paragraph";
        EXPECT_TRUE(shown.first().contains(QChar(0x2026))) << shown.first().toStdString();
        EXPECT_TRUE(shown.first().endsWith(QStringLiteral(".gif\u2069"))) << shown.first().toStdString();
        EXPECT_EQ(toolTipOf(material), whole);
        auto* accessible = QAccessible::queryAccessibleInterface(material);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->text(QAccessible::Description), whole);
        EXPECT_EQ(accessible->text(QAccessible::Name), whole);

        // A note that shows whole says nothing more.
        auto* note = window->control(Control::deviceStatus);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(note)->text(QAccessible::Description), QString());
        QToolTip::hideText();
    }

} // namespace
} // namespace zt3::testing
