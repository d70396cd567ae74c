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
        auto* window = controller->window.data();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window, 10000));
        controller->chooseButton->setFocus(Qt::TabFocusReason);

        nextPick = makeQuarterPNG();
        QTest::keyClick(controller->chooseButton.data(), Qt::Key_Space);
        ASSERT_EQ(picks, 1);
        ASSERT_TRUE(controller->busy);
        EXPECT_NE(window->focusWidget(), controller->chooseButton);

        ASSERT_TRUE(waitUntilIdle());
        ASSERT_TRUE(controller->preparedURL.has_value());
        EXPECT_EQ(window->focusWidget(), controller->chooseButton);
        EXPECT_TRUE(controller->chooseButton->hasFocus());
    }

} // namespace
} // namespace zt3::testing
