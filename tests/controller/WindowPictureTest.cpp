#include "ControllerHarness.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QTest>

namespace zt3::testing {
namespace {

    // Leaves window-after-launch.png in the build folder for people to look at: the
    // window as it stands once a plugged simulated gadget has been found.
    TEST_F(ControllerTest, PictureOfTheWindowAfterLaunch)
    {
        simulate({ QStringLiteral("plug") });
        controller->applicationDidFinishLaunching();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->controls().window));
        ASSERT_TRUE(waitFor([this] { return controller->controls().statusLabel->text() == QStringLiteral("● 设备已连接，可烧写"); }));

        const auto picture = controller->controls().window->grab().toImage();
        EXPECT_EQ(picture.size() / picture.devicePixelRatio(), QSize(980, 740));
        const auto path = QStringLiteral(ZT3_BINARY_DIR "/window-after-launch.png");
        EXPECT_TRUE(picture.save(path)) << path.toStdString();
    }

} // namespace
} // namespace zt3::testing
