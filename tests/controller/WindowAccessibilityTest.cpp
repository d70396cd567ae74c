// The window as a screen reader meets it: its controls named, the progress bar called
// after the phase, the status lines as status bars, and every change of them told.
#include "ControllerHarness.h"
#include "support/AccessibleEventSpy.h"
#include "ui/PreviewImageView.h"

#include <QAccessibleValueInterface>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace zt3::testing {
namespace {

    class WindowAccessibility : public ControllerTest {
    protected:
        void SetUp() override
        {
            ControllerTest::SetUp();
            ASSERT_TRUE(AccessibleEventSpy::active());
            controller->buildWindow();
            controller->controls().window->show();
        }

        static QAccessibleInterface* accessibleOf(QObject* object)
        {
            QAccessibleInterface* found = QAccessible::queryAccessibleInterface(object);
            EXPECT_NE(found, nullptr);
            return found;
        }

        AccessibleEventSpy spy;
    };

    TEST_F(WindowAccessibility, ControlsAreNamedAndStatusLinesAreStatusBars)
    {
        auto* popUp = accessibleOf(controller->controls().orientationPopup);
        EXPECT_EQ(popUp->role(), QAccessible::ComboBox);
        EXPECT_EQ(popUp->text(QAccessible::Name), QStringLiteral("屏幕方向补偿"));
        EXPECT_EQ(popUp->text(QAccessible::Value), QStringLiteral("不补偿（原始数据）"));

        auto* preview = accessibleOf(controller->controls().previewView);
        EXPECT_EQ(preview->role(), QAccessible::Graphic);
        EXPECT_EQ(preview->text(QAccessible::Name), QStringLiteral("输出预览"));
        EXPECT_FALSE(preview->text(QAccessible::Description).isEmpty());

        auto* progress = accessibleOf(controller->controls().progress);
        EXPECT_EQ(progress->role(), QAccessible::ProgressBar);
        EXPECT_EQ(progress->text(QAccessible::Name), QStringLiteral("就绪"));
        ASSERT_NE(progress->valueInterface(), nullptr);
        EXPECT_EQ(progress->valueInterface()->currentValue().toInt(), 0);
        EXPECT_EQ(progress->valueInterface()->maximumValue().toInt(), 100);

        for (QLabel* line : { controller->controls().statusLabel, controller->controls().deviceDetailLabel,
                 controller->controls().phaseLabel }) {
            SCOPED_TRACE(line->text().toStdString());
            auto* accessible = accessibleOf(line);
            EXPECT_EQ(accessible->role(), QAccessible::StatusBar);
            EXPECT_EQ(accessible->text(QAccessible::Name), line->text());
        }
        auto* heading = accessibleOf(controller->controls().previewBox->findChild<QLabel*>());
        EXPECT_EQ(heading->role(), QAccessible::StaticText);
        EXPECT_EQ(heading->text(QAccessible::Name), QStringLiteral("03 / 输出预览（160 × 80）"));
    }

    TEST_F(WindowAccessibility, EveryChangeOfTheStatusIsTold)
    {
        // Nothing is plugged into this test's simulated gadget.
        spy.clear();
        controller->scanDevice(controller->controls().scanButton);
        ASSERT_TRUE(waitForScanToEnd());

        EXPECT_EQ(spy.namesOf(controller->controls().phaseLabel),
            (QStringList { QStringLiteral("正在检测设备…"), QStringLiteral("未检测到设备") }));
        EXPECT_EQ(spy.namesOf(controller->controls().statusLabel), QStringList { QStringLiteral("● 设备未连接") });
        EXPECT_EQ(
            accessibleOf(controller->controls().progress)->text(QAccessible::Name), QStringLiteral("未检测到设备"));
        EXPECT_EQ(alerts.size(), 1u);

        // The same result again changes no text, and nothing is told.
        spy.clear();
        controller->scanDevice(nullptr);
        ASSERT_TRUE(waitForScanToEnd());
        EXPECT_TRUE(spy.namesOf(controller->controls().phaseLabel).isEmpty());
        EXPECT_TRUE(spy.namesOf(controller->controls().statusLabel).isEmpty());
    }

} // namespace
} // namespace zt3::testing
