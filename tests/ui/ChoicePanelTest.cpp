/*
 * Checks the choice panel that a ThemedPopUpButton opens: where it is placed, how the arrow keys
 * move its highlight, which inputs choose a row, and which close it without a choice. Each test
 * uses the shared fixture: it sets the pop-up's current index, opens a panel with showChoices or
 * showPopup, fetches it with openPanel, then drives keys or clicks. Results are read from the
 * panel's rows, the pop-up's current index and the recorded activated and textActivated signals.
 * Rows are 38 high and 250 wide, so four rows make a 152-high panel.
 */
#include "PopUpFixture.h"
#include "ui/Theme.h"
#include "ui/ThemedButton.h"

#include <QScreen>

#include <gtest/gtest.h>

using namespace zt3;
using namespace zt3::test;

namespace {

// Which rows are filled yellow, as a string: "__Y_" for row 2 of four.
std::string fills(const ChoicePanel& panel)
{
    // Yields 'Y' for the accent fill and '_' for the background fill. Any other colour gives '?',
    // so an unexpected fill fails the string comparison.
    std::string result;
    for (const ThemedButton* row : panel.rows())
        result += row->fillColor == Theme::accent() ? 'Y' : row->fillColor == Theme::background() ? '_' : '?';
    return result;
}

using PanelFixture = PopUpFixture;

TEST_F(PanelFixture, OpensBelowThePopUpAsWideAsItWithTheSelectionHighlighted)
{
    popUp->setCurrentIndex(2);
    popUp->showChoices();
    ChoicePanel* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    const QPoint origin = popUp->mapToGlobal(QPoint(0, 0));
    // The panel starts at the pop-up's left edge, 38 + 4 below its top, and is 250 by 152, which
    // is four rows of 38.
    EXPECT_EQ(panel->geometry(), QRect(origin.x(), origin.y() + 38 + 4, 250, 152));
    EXPECT_EQ(panel->highlighted(), 2);
    EXPECT_EQ(fills(*panel), "__Y_");
    ASSERT_EQ(panel->rows().size(), 4u);
    for (int i = 0; i < 4; ++i) {
        // Rows stack at multiples of 38, so row 3 spans y 114 to 151, and each row shows the
        // pop-up's item text at that index.
        EXPECT_EQ(panel->rows()[i]->geometry(), QRect(0, 38 * i, 250, 38));
        EXPECT_EQ(panel->rows()[i]->text(), popUp->itemText(i));
    }

    // Rows touch: a 2-point outer edge and 4 points of ink between neighbours.
    const QImage image = render(*panel);
    // Rows 0 and 1 are the two-point outer edge, and row 2 is already background.
    EXPECT_EQ(pixel(image, 125, 0), Theme::foreground());
    EXPECT_EQ(pixel(image, 125, 1), Theme::foreground());
    EXPECT_EQ(pixel(image, 125, 2), Theme::background());
    // The boundary between the first two rows is at 38: y 36–37 are row 0's bottom edge and 38–39
    // are row 1's top edge.
    for (int y = 36; y < 40; ++y)
        EXPECT_EQ(pixel(image, 125, y), Theme::foreground()) << y;
    EXPECT_EQ(pixel(image, 5, 40), Theme::background());
    // y = 2 × 38 + 3 = 79 lies inside row 2, which is highlighted, so it shows the accent fill;
    // the same offset in row 3 shows background.
    EXPECT_EQ(pixel(image, 5, 2 * 38 + 3), Theme::accent());
    EXPECT_EQ(pixel(image, 5, 3 * 38 + 3), Theme::background());
}

TEST_F(PanelFixture, OpensAboveThePopUpNearTheBottomOfTheScreen)
{
    const QRect available = popUp->screen()->availableGeometry();
    // The window is moved up to 150 points above the bottom of the screen's available area. The
    // wait below confirms that a panel placed beneath the pop-up would pass that bottom.
    window->move(available.left() + 50, available.bottom() - 150);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return popUp->mapToGlobal(QPoint(0, 0)).y() + 38 + 4 + 152 - 1 > available.bottom(); }, 5000))
        << "the pop-up is not low enough for the test";
    const QPoint origin = popUp->mapToGlobal(QPoint(0, 0));
    popUp->showChoices();
    ChoicePanel* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    // Above the pop-up, the panel ends 4 points over its top: its y is origin minus 4 minus 152.
    EXPECT_EQ(panel->geometry(), QRect(origin.x(), origin.y() - 4 - 152, 250, 152));
}

TEST_F(PanelFixture, ArrowsMoveTheHighlightWithinTheRowsOnly)
{
    const struct {
        int selected;
        std::vector<Qt::Key> keys;
        std::string expected;
    } cases[] = {
        { 0, { Qt::Key_Up }, "Y___" },
        { 3, { Qt::Key_Down }, "___Y" },
        { 0, { Qt::Key_Down, Qt::Key_Down }, "__Y_" },
        { 2, { Qt::Key_Up }, "_Y__" },
        { 1, { Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down }, "___Y" },
        { 2, { Qt::Key_Up, Qt::Key_Up, Qt::Key_Up, Qt::Key_Down }, "_Y__" },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.expected);
        popUp->setCurrentIndex(entry.selected);
        popUp->showChoices();
        ChoicePanel* panel = openPanel();
        ASSERT_NE(panel, nullptr);
        for (const Qt::Key key : entry.keys)
            QTest::keyClick(panel, key);
        EXPECT_EQ(fills(*panel), entry.expected);
        EXPECT_TRUE(panel->isVisible());
        EXPECT_EQ(popUp->currentIndex(), entry.selected);
        // The panel is dismissed before the next case, so each case opens a fresh one.
        panel->dismiss();
    }
    EXPECT_EQ(activated->count(), 0);
}

TEST_F(PanelFixture, EscapeClosesKeepsTheSelectionAndReturnsTheFocus)
{
    popUp->setCurrentIndex(1);
    other->setFocus(Qt::TabFocusReason);
    // showPopup, the QComboBox entry point, opens the same panel as showChoices.
    popUp->showPopup();
    ChoicePanel* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    QTest::keyClick(panel, Qt::Key_Down);
    QTest::keyClick(panel, Qt::Key_Escape);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(popUp->currentIndex(), 1);
    EXPECT_EQ(activated->count(), 0);
    // The focus goes back to the pop-up, not to the widget that had it before opening.
    EXPECT_TRUE(QTest::qWaitFor([&] { return popUp->hasFocus(); }, 5000));
}

// How a row gets chosen: Return, Space, or a click on the row.
enum class Choice { Return, Space, Click };

struct ChoiceCase {
    const char* name;
    Choice how;
    int selected;
    // The moves field serves both ways: for keys it counts Down presses, for clicks it is the row
    // index.
    int moves; // Down presses before Return/Space; the clicked row for Click
    int chosen;
};

void PrintTo(const ChoiceCase& entry, std::ostream* out) { *out << entry.name; }

class PanelChoice : public PopUpFixture, public ::testing::WithParamInterface<ChoiceCase> { };

TEST_P(PanelChoice, SelectsClosesReturnsTheFocusAndActivatesOnce)
{
    const ChoiceCase& entry = GetParam();
    popUp->setCurrentIndex(entry.selected);
    other->setFocus(Qt::TabFocusReason);
    popUp->showChoices();
    ChoicePanel* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    switch (entry.how) {
    case Choice::Return:
    case Choice::Space:
        for (int i = 0; i < entry.moves; ++i)
            QTest::keyClick(panel, Qt::Key_Down);
        QTest::keyClick(panel, entry.how == Choice::Return ? Qt::Key_Return : Qt::Key_Space);
        break;
    case Choice::Click:
        // (100, 19) is mid-row in a row 250 wide and 38 high.
        QTest::mouseClick(panel->rows()[entry.moves], Qt::LeftButton, {}, QPoint(100, 19));
        break;
    }
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(popUp->currentIndex(), entry.chosen);
    ASSERT_EQ(activated->count(), 1);
    EXPECT_EQ(activated->at(0).at(0).toInt(), entry.chosen);
    ASSERT_EQ(textActivated->count(), 1);
    EXPECT_EQ(textActivated->at(0).at(0).toString(), popUp->itemText(entry.chosen));
    EXPECT_TRUE(QTest::qWaitFor([&] { return popUp->hasFocus(); }, 5000));
    // After a short wait the count is checked again, so a late second activation would be caught.
    QTest::qWait(20);
    EXPECT_EQ(activated->count(), 1);
}

// The cases that choose the row already selected still expect one activation.
INSTANTIATE_TEST_SUITE_P(Rows, PanelChoice,
    ::testing::Values(ChoiceCase { "ReturnOnNextRow", Choice::Return, 0, 1, 1 },
        ChoiceCase { "SpaceTwoRowsDown", Choice::Space, 1, 2, 3 },
        ChoiceCase { "ReturnOnTheSelectedItem", Choice::Return, 2, 0, 2 },
        ChoiceCase { "ClickOnAnotherRow", Choice::Click, 0, 3, 3 },
        ChoiceCase { "ClickOnTheSelectedRow", Choice::Click, 1, 1, 1 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PanelFixture, OtherKeysNeitherChooseNorClose)
{
    popUp->setCurrentIndex(1);
    popUp->showChoices();
    ChoicePanel* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    // Keypad Enter, Tab, Backtab and plain letters are all ignored: the highlight stays on row 1
    // and the panel stays open.
    QTest::keyClick(panel, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(panel, Qt::Key_Tab);
    QTest::keyClick(panel, Qt::Key_Backtab, Qt::ShiftModifier);
    QTest::keyClicks(panel, QStringLiteral("ax"));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(fills(*panel), "_Y__");
    EXPECT_EQ(popUp->currentIndex(), 1);
    EXPECT_EQ(activated->count(), 0);
}

TEST_F(PanelFixture, ClickOutsideClosesWithoutAChoice)
{
    popUp->setCurrentIndex(1);
    popUp->showChoices();
    ChoicePanel* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    QTest::keyClick(panel, Qt::Key_Down);
    // Through the window system, as a real click arrives while the panel holds the mouse.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, other->geometry().center());
    // The panel closes through the event loop, so the check waits for it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !panel->isVisible(); }, 5000));
    EXPECT_EQ(popUp->currentIndex(), 1);
    EXPECT_EQ(activated->count(), 0);
}

TEST_F(PanelFixture, EveryOpeningBuildsAFreshPanelFromTheCurrentItems)
{
    popUp->showChoices();
    // The QPointer turns null once the first panel is destroyed. Destruction happens later in the
    // event loop, so the last check waits for it.
    QPointer<ChoicePanel> first = openPanel();
    ASSERT_NE(first, nullptr);
    first->dismiss();
    popUp->setItemText(3, QStringLiteral("新的标题"));
    popUp->setCurrentIndex(3);
    popUp->showChoices();
    ChoicePanel* second = openPanel();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first.data());
    // The second panel shows the renamed item and highlights the new current index 3.
    EXPECT_EQ(second->rows()[3]->text(), QStringLiteral("新的标题"));
    EXPECT_EQ(fills(*second), "___Y");
    EXPECT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, 5000)) << "the replaced panel was kept";
}

TEST_F(PanelFixture, ReopeningFromTheActivationHandlerIsSafe)
{
    // The handler opens a new panel while the panel being chosen from is still closing. After
    // Return, a panel must be open and exactly one activation recorded.
    QObject::connect(popUp, &QComboBox::activated, popUp, [this] { popUp->showChoices(); });
    popUp->showChoices();
    ASSERT_NE(openPanel(), nullptr);
    QTest::keyClick(openPanel(), Qt::Key_Return);
    EXPECT_NE(openPanel(), nullptr);
    EXPECT_EQ(activated->count(), 1);
}

TEST_F(PanelFixture, RefersToThePopUpWeakly)
{
    popUp->showChoices();
    ChoicePanel* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->selector(), popUp);
    // A panel whose pop-up is gone chooses nothing but can still be dismissed.
    auto* lost = new ThemedPopUpButton(window.get());
    lost->addItems({ QStringLiteral("甲"), QStringLiteral("乙") });
    // The stray panel is built for a pop-up that is deleted next. Its selector then reads null,
    // and choose does nothing while dismiss still hides it.
    auto stray = std::make_unique<ChoicePanel>(lost);
    delete lost;
    EXPECT_EQ(stray->selector(), nullptr);
    stray->open();
    stray->choose(1);
    stray->dismiss();
    EXPECT_FALSE(stray->isVisible());
    EXPECT_EQ(activated->count(), 0);
}

TEST_F(PanelFixture, LosingTheKeyboardToAnotherWindowClosesWithoutAChoice)
{
    popUp->setCurrentIndex(1);
    popUp->showChoices();
    ChoicePanel* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    QWidget elsewhere;
    elsewhere.resize(100, 100);
    elsewhere.move(600, 100);
    elsewhere.show();
    elsewhere.activateWindow();
    // Making another window active takes the keyboard from the panel, which then closes with the
    // selection unchanged.
    QApplication::setActiveWindow(&elsewhere);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !panel->isVisible(); }, 5000));
    EXPECT_EQ(popUp->currentIndex(), 1);
    EXPECT_EQ(activated->count(), 0);
}

TEST_F(PanelFixture, LosingTheKeyboardToAnotherApplicationClosesWithoutAChoice)
{
    popUp->showChoices();
    ChoicePanel* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    // What the platform reports when another application takes the keyboard.
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !panel->isVisible(); }, 5000));
    EXPECT_EQ(activated->count(), 0);
}

} // namespace
