#include "FlowsHarness.h"
#include "WindowControls.h"

#include "ui/ChoicePanel.h"
#include "ui/ThemedPopUpButton.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace zt3::testing {
namespace {

    // The real alerts, answered only by the keys the test presses.
    class AccidentalBurn : public FlowTest {
    protected:
        void SetUp() override
        {
            FlowTest::SetUp();
            setup.presentAlert = [this](QWidget* parent, const Alert& alert, AlertAnswer answered) {
                alerts.push_back(alert);
                openAlert(parent, alert, std::move(answered));
            };
            restart();
            QObject::connect(controller.get(), &Workbench::activityChanged, [this](Activity activity) {
                burnStarted = burnStarted || activity == Activity::burning;
            });
        }

        // Return on whatever has the keyboard: the open alert, else the focused control.
        static void pressReturn()
        {
            QWidget* target = QApplication::activeModalWidget();
            if (!target)
                target = QApplication::focusWidget();
            if (target)
                QTest::keyClick(target, Qt::Key_Return);
        }

        // Return twice, as a person would: the second one answers whatever the first one
        // opened. Queued before the first, it runs once the first has returned, with the
        // alert that it opened (if any) shown and waiting for its answer.
        void returnTwice(QWidget* from)
        {
            from->setFocus();
            bool second = false;
            QTimer::singleShot(0, [&second] {
                pressReturnOpeningNothing();
                second = true;
            });
            QTest::keyClick(from, Qt::Key_Return);
            EXPECT_TRUE(QTest::qWaitFor([&second] { return second; }, 10000));
            closeStrayAlert();
        }

        // Return on whatever has the keyboard; an alert that it opens is closed at once, as
        // a failure, instead of waiting for an answer that never comes.
        static void pressReturnOpeningNothing()
        {
            QTimer guard;
            guard.setSingleShot(true);
            QObject::connect(&guard, &QTimer::timeout, [] { closeStrayAlert(); });
            guard.start(0);
            pressReturn();
        }

        // Presses Return on the alert once it is shown, then, should Return have left it
        // open, closes it as a failure, so that whatever waits inside it goes on.
        static void answerWithReturnOnceShown()
        {
            if (!QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 10000)) {
                ADD_FAILURE() << "no alert opened";
                return;
            }
            pressReturn();
            if (!QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 10000))
                closeStrayAlert();
        }

        // An alert that no key closed would keep the test waiting for ever.
        static void closeStrayAlert()
        {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                ADD_FAILURE() << "an alert stayed open: " << box->text().toStdString();
                box->done(-1);
            }
        }

        bool burnStarted = false;
    };

    TEST_F(AccidentalBurn, ReturnTwiceFromAnyControlNeverWrites)
    {
        prepare();
        const auto flashBefore = flashAnimation();
        auto* window = controller->window();
        auto* orientation = controlOf<ThemedPopUpButton>(window, Control::orientation);
        ASSERT_TRUE(window->isControlEnabled(Control::burn));

        for (QWidget* control : std::initializer_list<QWidget*> { window, window->control(Control::scan),
                 window->control(Control::choose), orientation, window->control(Control::burn) }) {
            SCOPED_TRACE(control->metaObject()->className());
            returnTwice(control);
            ASSERT_TRUE(waitUntilIdle());
            if (orientation->choices && orientation->choices->isVisible())
                orientation->hidePopup();
        }
        EXPECT_FALSE(burnStarted);
        EXPECT_EQ(picks, 1) << "only the material's own pick; Return opened no file chooser";
        EXPECT_TRUE(flashAnimation() == flashBefore);
    }

    TEST_F(AccidentalBurn, ReturnInTheConfirmationCancels)
    {
        prepare();
        const auto flashBefore = flashAnimation();
        // The click opens the confirmation: the first stray Return goes to it once it is
        // shown, the second to whatever has the keyboard once it is answered.
        QTest::mouseClick(controller->window()->control(Control::burn), Qt::LeftButton);
        answerWithReturnOnceShown();
        pressReturnOpeningNothing();
        closeStrayAlert();
        ASSERT_TRUE(waitUntilIdle());

        ASSERT_FALSE(alerts.empty());
        EXPECT_EQ(alerts.front().message, QStringLiteral("确认烧写离线动画"));
        EXPECT_FALSE(burnStarted);
        EXPECT_EQ(controller->state().activity, Activity::idle);
        EXPECT_TRUE(flashAnimation() == flashBefore);
    }

} // namespace
} // namespace zt3::testing
