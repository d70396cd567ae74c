// A control that a task disables gives the keyboard focus away; when the task ends the
// focus comes back to it, so that a keyboard user carries on where they were.
#include "FlowsHarness.h"

#include <QPushButton>
#include <QTest>

namespace zt3::testing {
namespace {

    TEST_F(FlowTest, TheChooseButtonHasTheFocusAgainAfterAConversion)
    {
        launch();
        auto* window = controller->controls().window;
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window, 10000));
        controller->controls().chooseButton->setFocus(Qt::TabFocusReason);

        nextPick = makeQuarterPNG();
        QTest::keyClick(controller->controls().chooseButton, Qt::Key_Space);
        ASSERT_EQ(picks, 1);
        ASSERT_TRUE(controller->state().busy);
        EXPECT_NE(window->focusWidget(), controller->controls().chooseButton);

        ASSERT_TRUE(waitUntilIdle());
        ASSERT_TRUE(controller->state().preparedPath.has_value());
        EXPECT_EQ(window->focusWidget(), controller->controls().chooseButton);
        EXPECT_TRUE(controller->controls().chooseButton->hasFocus());
    }

} // namespace
} // namespace zt3::testing
