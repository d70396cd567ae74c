/*
 * Tests ThemedPopUpButton in two ways. Its drawing is checked at 250 × 38 pixels by probing the
 * frame, the divider, the strip with its triangle, and the inner focus mark. Its opening behaviour
 * is checked through PopUpFixture's popUp, other, window, activated and openPanel(). The behaviour
 * tests drive mouse clicks, keys, wheel events, accessibility actions and programmatic calls.
 * After each one they check whether a ChoicePanel is open, and that the selection and the
 * activated count stay unchanged.
 */
#include "PopUpFixture.h"
#include "ui/Theme.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QShortcut>

#include <gtest/gtest.h>

using namespace zt3;
using namespace zt3::test;

namespace {

constexpr int width = 250;
constexpr int height = 38;

// Layout of the drawing, in pixels of a 250x38 pop-up.
constexpr int stripLeft = width - 36; // 214
constexpr int dividerLeft = stripLeft - 1; // the 2-point divider straddles the strip's edge
constexpr int arrowX = width - 18; // 232
constexpr int midY = height / 2; // 19
// Runs from 3 pixels in to just left of the divider, and from 3 pixels below the top to 3 above
// the bottom, so it holds the title and nothing of the frame.
const QRect titleArea(3, 3, dividerLeft - 3, height - 6);

// Two items, with the given index selected; -1 selects nothing.
std::unique_ptr<ThemedPopUpButton> makePopUp(int selected)
{
    auto popUp = std::make_unique<ThemedPopUpButton>();
    popUp->addItems({ QStringLiteral("不补偿（原始数据）"), QStringLiteral("旋转 180°") });
    popUp->setCurrentIndex(selected);
    popUp->resize(width, height);
    return popUp;
}

// On the left, top and bottom, thickness pixels of line are followed by one of paper; for example,
// at 2 pixels, pixels 0 and 1 are line and 2 is paper. On the right, the strip lies inside the
// frame, so only a non-line pixel is required there.
void expectFrame(const QImage& image, int thickness, const QColor& lines = Theme::foreground())
{
    for (int i = 0; i < thickness + 1; ++i) {
        const QColor expected = i < thickness ? lines : Theme::background();
        EXPECT_EQ(pixel(image, i, 10), expected) << "left, " << i << " in";
        EXPECT_EQ(pixel(image, 150, i), expected) << "top, " << i << " in";
        EXPECT_EQ(pixel(image, 150, height - 1 - i), expected) << "bottom, " << i << " in";
    }
    for (int i = 0; i < thickness; ++i)
        EXPECT_EQ(pixel(image, width - 1 - i, 10), lines) << "right, " << i << " in";
    EXPECT_NE(pixel(image, width - 1 - thickness, 10), lines);
}

void expectStripAndArrow(const QImage& image, const QColor& strip, const QColor& lines = Theme::foreground())
{
    // Pixel 212 is paper, 213 and 214 form the divider, and the strip begins at 215.
    EXPECT_EQ(pixel(image, dividerLeft - 1, 10), Theme::background());
    EXPECT_EQ(pixel(image, dividerLeft, 10), lines);
    EXPECT_EQ(pixel(image, dividerLeft + 1, 10), lines);
    EXPECT_EQ(pixel(image, dividerLeft + 2, 10), strip);
    EXPECT_EQ(pixel(image, width - 4, 10), strip);
    EXPECT_EQ(pixel(image, arrowX, 5), strip);
    // The triangle: flat side on top, full width there, narrowing to the apex below.
    EXPECT_EQ(pixel(image, arrowX, midY - 4), strip);
    EXPECT_EQ(pixel(image, arrowX - 4, midY - 2), lines);
    EXPECT_EQ(pixel(image, arrowX + 3, midY - 2), lines);
    EXPECT_EQ(pixel(image, arrowX, midY - 1), lines);
    EXPECT_EQ(pixel(image, arrowX - 4, midY + 2), strip);
    EXPECT_EQ(pixel(image, arrowX + 4, midY + 2), strip);
    // Here the pixel need only differ from the strip, which leaves the apex's exact shade open.
    EXPECT_NE(pixel(image, arrowX, midY + 2), strip);
    EXPECT_EQ(pixel(image, arrowX, midY + 5), strip);
}

TEST(ThemedPopUpButtonDrawing, EnabledShowsPaperFieldTitleAndYellowStrip)
{
    const auto popUp = makePopUp(1);
    const QImage image = render(*popUp);
    expectFrame(image, 2);
    expectStripAndArrow(image, Theme::accent());
    // The title starts 12 to 14 pixels in.
    const QRect glyphs = inkBounds(image, titleArea, Theme::background());
    ASSERT_FALSE(glyphs.isEmpty());
    EXPECT_GE(glyphs.left(), 12);
    EXPECT_LE(glyphs.left(), 14);
    EXPECT_NEAR(glyphs.center().y(), height / 2.0, 3.0);
    EXPECT_GT(countColour(image, titleArea, Theme::foreground()), 10);
    EXPECT_EQ(countColour(image, titleArea, Theme::disabledText()), 0);
}

TEST(ThemedPopUpButtonDrawing, DisabledLosesTheYellowAndGreysLinesAndTitle)
{
    const auto popUp = makePopUp(1);
    popUp->setEnabled(false);
    const QImage image = render(*popUp);
    // Disabled, the lines turn grey and the strip turns to paper.
    expectFrame(image, 2, Theme::disabledEdge());
    expectStripAndArrow(image, Theme::background(), Theme::disabledEdge());
    EXPECT_GT(countColour(image, titleArea, Theme::disabledText()), 10);
    EXPECT_EQ(countColour(image, titleArea, Theme::foreground()), 0);
}

TEST(ThemedPopUpButtonDrawing, NoSelectionDrawsNoTitle)
{
    const auto popUp = makePopUp(-1);
    const QImage image = render(*popUp);
    EXPECT_TRUE(inkBounds(image, titleArea, Theme::background()).isEmpty());
    // Without a title, the strip and arrow are still drawn.
    expectStripAndArrow(image, Theme::accent());
}

// The focus thickens the frame and draws the buttons' 2-point inner mark around the
// title, 4 points in, ending 4 points before the strip's divider.
void expectInnerFocusMark(const QImage& image, bool shown)
{
    const QColor mark = shown ? Theme::foreground() : Theme::background();
    for (const int i : { 4, 5 }) {
        EXPECT_EQ(pixel(image, i, midY), mark) << "left, " << i << " in";
        EXPECT_EQ(pixel(image, 150, i), mark) << "top, " << i << " in";
        EXPECT_EQ(pixel(image, 150, height - 1 - i), mark) << "bottom, " << i << " in";
        // Measured back from the divider, the mark ends 4 pixels before it.
        EXPECT_EQ(pixel(image, dividerLeft - 1 - i, midY), mark) << "right, " << i << " before the divider";
    }
    // Paper lies on either side of the mark, 3 and 6 pixels in.
    for (const int i : { 3, 6 }) {
        EXPECT_EQ(pixel(image, i, midY), Theme::background()) << "left, " << i << " in";
        EXPECT_EQ(pixel(image, 150, i), Theme::background()) << "top, " << i << " in";
    }
    EXPECT_EQ(pixel(image, dividerLeft - 1, midY), Theme::background());
    expectStripAndArrow(image, Theme::accent());
}

TEST_F(PopUpFixture, FocusThickensTheFrameAndMarksTheTitle)
{
    // The fixture starts with the pop-up holding focus.
    ASSERT_TRUE(popUp->hasFocus());
    QImage image = render(*popUp);
    expectFrame(image, 3);
    expectInnerFocusMark(image, true);
    // The title stays clear of the mark.
    const QRect glyphs = inkBounds(image, QRect(7, 7, dividerLeft - 14, height - 14), Theme::background());
    EXPECT_GE(glyphs.left(), 12);

    // Moving focus elsewhere must return the frame to 2 pixels and remove the mark.
    other->setFocus(Qt::TabFocusReason);
    image = render(*popUp);
    expectFrame(image, 2);
    expectInnerFocusMark(image, false);
}

TEST_F(PopUpFixture, MouseClickOpensTheChoicePanel)
{
    // The click lands in the title area, left of the strip.
    QTest::mouseClick(popUp, Qt::LeftButton, {}, QPoint(50, 19));
    EXPECT_NE(openPanel(), nullptr);
    // Opening the panel emits no activation.
    EXPECT_EQ(activated->count(), 0);
}

TEST_F(PopUpFixture, OpeningKeysOpenThePanelWithoutChangingTheSelection)
{
    // Each opening key has to leave selection 0 in place, and Escape must close the panel before
    // the next key is tried.
    for (const Qt::Key key : { Qt::Key_Return, Qt::Key_Space, Qt::Key_Down, Qt::Key_Up }) {
        SCOPED_TRACE(key);
        popUp->setFocus(Qt::TabFocusReason);
        QTest::keyClick(popUp, key);
        ASSERT_NE(openPanel(), nullptr);
        EXPECT_EQ(popUp->currentIndex(), 0);
        QTest::keyClick(openPanel(), Qt::Key_Escape);
        ASSERT_EQ(openPanel(), nullptr);
    }
    EXPECT_EQ(activated->count(), 0);
}

TEST_F(PopUpFixture, ProgrammaticClickTogglesThePanel)
{
    popUp->showPopup();
    ASSERT_NE(openPanel(), nullptr);
    ChoicePanel* first = openPanel();
    // A second showPopup closes the panel rather than opening another, and the first panel is
    // hidden.
    popUp->showPopup();
    EXPECT_EQ(openPanel(), nullptr);
    EXPECT_FALSE(first->isVisible());
    popUp->showPopup();
    EXPECT_NE(openPanel(), nullptr);
    popUp->hidePopup();
    EXPECT_EQ(openPanel(), nullptr);
    EXPECT_EQ(activated->count(), 0);
}

TEST_F(PopUpFixture, ClickOnThePopUpWhileItsPanelShowsClosesIt)
{
    popUp->showChoices();
    ASSERT_NE(openPanel(), nullptr);
    // Through the window system, as a real click arrives while the panel holds the mouse.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, popUp->geometry().center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return openPanel() == nullptr; }, 5000));
    EXPECT_EQ(activated->count(), 0);
}

TEST_F(PopUpFixture, AccessibilityPressOpensThePanelAndReportsHandled)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(popUp);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::ComboBox);
    EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("不补偿（原始数据）"));
    QAccessibleActionInterface* actions = accessible->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_NE(openPanel(), nullptr);
    // A second press through this call reports that it was handled and closes the open panel.
    EXPECT_TRUE(popUp->accessibilityPerformPress());
    EXPECT_EQ(openPanel(), nullptr);
}

TEST_F(PopUpFixture, DisabledPopUpIgnoresEveryActivation)
{
    popUp->setEnabled(false);
    QTest::mouseClick(popUp, Qt::LeftButton, {}, QPoint(50, 19));
    for (const Qt::Key key : { Qt::Key_Return, Qt::Key_Space, Qt::Key_Down, Qt::Key_Up })
        QTest::keyClick(popUp, key);
    popUp->showPopup();
    popUp->showChoices();
    EXPECT_FALSE(popUp->accessibilityPerformPress());
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(popUp);
    ASSERT_NE(accessible, nullptr);
    // A disabled pop-up offers no press action at all.
    EXPECT_FALSE(accessible->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // No panel was ever made, and the selection and activated count stay untouched.
    EXPECT_EQ(popUp->choices, nullptr);
    EXPECT_EQ(popUp->currentIndex(), 0);
    EXPECT_EQ(activated->count(), 0);
}

TEST_F(PopUpFixture, HiddenOrEmptyPopUpOpensNothing)
{
    // A hidden pop-up, or one emptied by clear(), opens no panel.
    popUp->hide();
    popUp->showChoices();
    EXPECT_EQ(popUp->choices, nullptr);
    popUp->show();
    popUp->clear();
    popUp->showChoices();
    EXPECT_EQ(popUp->choices, nullptr);
}

TEST_F(PopUpFixture, WheelTypingAndOtherKeysNeverChangeTheSelection)
{
    popUp->setCurrentIndex(1);
    // Wheel deltas of 120 are one notch each way; neither must move the selection.
    QWheelEvent down(QPointF(50, 19), popUp->mapToGlobal(QPointF(50, 19)), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QApplication::sendEvent(popUp, &down);
    QWheelEvent up(QPointF(50, 19), popUp->mapToGlobal(QPointF(50, 19)), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QApplication::sendEvent(popUp, &up);
    // Typing a letter that begins no item, and the navigation keys below, all leave the selection
    // alone.
    QTest::keyClicks(popUp, QStringLiteral("u"));
    for (const Qt::Key key : { Qt::Key_Home, Qt::Key_End, Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_Left, Qt::Key_Right })
        QTest::keyClick(popUp, key);
    EXPECT_EQ(popUp->currentIndex(), 1);
    EXPECT_EQ(popUp->choices, nullptr);
    EXPECT_EQ(activated->count(), 0);
}

TEST_F(PopUpFixture, ReturnGoesToTheFocusedPopUpBeforeAWindowShortcut)
{
    int fired = 0;
    // The window-wide Return shortcut fires only when the focused widget does not take Return, as
    // the second click shows.
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_Return), window.get());
    QObject::connect(shortcut, &QShortcut::activated, [&] { ++fired; });
    QTest::keyClick(popUp, Qt::Key_Return);
    EXPECT_NE(openPanel(), nullptr);
    EXPECT_EQ(fired, 0);
    QTest::keyClick(openPanel(), Qt::Key_Escape);
    other->setFocus(Qt::TabFocusReason);
    QTest::keyClick(other, Qt::Key_Return);
    EXPECT_EQ(fired, 1);
}

TEST_F(PopUpFixture, DestroyingThePopUpTakesItsPanelOffTheScreen)
{
    popUp->showChoices();
    QPointer<ChoicePanel> panel = openPanel();
    ASSERT_NE(panel, nullptr);
    // After the pop-up is deleted, its panel is either gone, so the QPointer is null, or no longer
    // shown.
    delete popUp;
    popUp = nullptr;
    EXPECT_TRUE(panel.isNull() || !panel->isVisible());
}

} // namespace
