// A control that a task disables gives the keyboard focus away; when the task ends the
// focus comes back to it, so that a keyboard user carries on where they were.
#include "FlowsHarness.h"
#include "WindowControls.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

namespace zt3::testing {
namespace {

    TEST_F(FlowTest, TheChooseButtonHasTheFocusAgainAfterAConversion)
    {
        launch();
        auto* window = controller->window();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window, 10000));
        window->control(Control::choose)->setFocus(Qt::TabFocusReason);

        nextPick = makeQuarterPNG();
        QTest::keyClick(window->control(Control::choose), Qt::Key_Space);
        ASSERT_EQ(picks, 1);
        ASSERT_TRUE(controller->state().busy);
        EXPECT_NE(window->focusWidget(), window->control(Control::choose));

        ASSERT_TRUE(waitUntilIdle());
        ASSERT_TRUE(controller->state().preparedPath.has_value());
        EXPECT_EQ(window->focusWidget(), window->control(Control::choose));
        EXPECT_TRUE(window->control(Control::choose)->hasFocus());
    }

    TEST_F(FlowTest, ALaunchWithAFileGivesTheFirstControlTheFocusOnceTheConversionEnds)
    {
        // As the launch does it: the file is opened before the window is first activated.
        const auto picture = makeQuarterPNG();
        launch();
        ASSERT_TRUE(controller->openPicture(picture));
        auto* window = controller->window();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window, 10000));
        ASSERT_TRUE(waitUntilIdle());
        EXPECT_EQ(window->focusWidget(), window->control(Control::scan));
    }

    // A task disables the control the user pressed; the focus then stays with the window,
    // never on another control: the preview, which no task disables, would be read out by
    // a screen reader each time a conversion or a burn starts.
    struct TaskFocusCase {
        const char* label;
        Control control;
    };

    void PrintTo(const TaskFocusCase& focus, std::ostream* out) { *out << focus.label; }

    class TaskFocus : public FlowTest, public ::testing::WithParamInterface<TaskFocusCase> { };

    TEST_P(TaskFocus, GoesToNoOtherControlWhileTheTaskRuns)
    {
        setup.timings.successNoticeLifetime = std::chrono::hours(1);
        restart();
        prepare();
        auto* window = controller->window();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window, 10000));
        QWidget* pressed = window->control(GetParam().control);
        ASSERT_TRUE(pressed->isEnabled());
        pressed->setFocus(Qt::TabFocusReason);
        std::vector<QWidget*> focused;
        const auto watch = QObject::connect(qApp, &QApplication::focusChanged, [&](QWidget*, QWidget* now) {
            if (now && (now == window || window->isAncestorOf(now)))
                focused.push_back(now);
        });

        nextPick = makeQuarterPNG();
        QTest::keyClick(pressed, Qt::Key_Space);
        EXPECT_TRUE(controller->state().busy);
        ASSERT_TRUE(waitUntilIdle());
        QObject::disconnect(watch);
        for (QWidget* widget : focused)
            EXPECT_TRUE(widget == window || widget == pressed) << widget->metaObject()->className();
        EXPECT_EQ(window->focusWidget(), pressed);
    }

    INSTANTIATE_TEST_SUITE_P(Tasks, TaskFocus,
        ::testing::Values(TaskFocusCase { "Conversion", Control::choose }, TaskFocusCase { "Burn", Control::burn }),
        [](const auto& info) { return std::string(info.param.label); });

    // Where the keyboard user left the focus, and where it is after the gadget goes and
    // after it comes back.
    struct GadgetFocusCase {
        const char* label;
        Control control;
        bool movesWhileGone; // only a control that the gadget's absence disables
    };

    void PrintTo(const GadgetFocusCase& focus, std::ostream* out) { *out << focus.label; }

    class GadgetFocus : public FlowTest, public ::testing::WithParamInterface<GadgetFocusCase> { };

    TEST_P(GadgetFocus, StaysWhereTheUserLeftIt)
    {
        prepare();
        auto* window = controller->window();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window, 10000));
        QWidget* left = window->control(GetParam().control);
        left->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(window->focusWidget(), left);

        unplug();
        ASSERT_TRUE(waitFor([this] { return !controller->state().device; }, 10000));
        EXPECT_EQ(window->focusWidget() != left, GetParam().movesWhileGone);
        plug({ QStringLiteral("--uid"), QString::fromStdString(uid) });
        ASSERT_TRUE(waitFor([this] { return controller->state().device.has_value(); }, 20000));
        EXPECT_EQ(window->focusWidget(), left);
    }

    INSTANTIATE_TEST_SUITE_P(Controls, GadgetFocus,
        ::testing::Values( //
            GadgetFocusCase { "Scan", Control::scan, false },
            GadgetFocusCase { "Choose", Control::choose, false },
            GadgetFocusCase { "Orientation", Control::orientation, false },
            GadgetFocusCase { "Burn", Control::burn, true }),
        [](const auto& info) { return std::string(info.param.label); });

} // namespace
} // namespace zt3::testing
