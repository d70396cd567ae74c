#include "FlowsHarness.h"
#include "WindowControls.h"
#include "WindowLayoutSupport.h"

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
        controller->start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->window()));
        ASSERT_TRUE(waitFor([this] { return controller->window()->deviceStatus() == QStringLiteral("● 设备已连接，可烧写"); }));

        const auto picture = controller->window()->grab().toImage();
        EXPECT_EQ(picture.size() / picture.devicePixelRatio(), QSize(980, 740));
        const auto path = QStringLiteral(ZT3_BINARY_DIR "/window-after-launch.png");
        EXPECT_TRUE(picture.save(path)) << path.toStdString();
    }

    // Leaves window-after-conversion.png beside it: the material description of a picture
    // with a 60-character Chinese name, which must show whole.
    TEST_F(FlowTest, PictureOfTheWindowAfterAConversionWithALongChineseName)
    {
        plug();
        launch();
        const auto name = longChineseName(60);
        const auto source = makeQuarterGIF((name + QStringLiteral(".gif")).toStdString());
        convert(source);
        ASSERT_TRUE(controller->state().preparedPath.has_value());

        settleLayout();
        auto* detail = controlOf<QLabel>(controller->window(), Control::material);
        ASSERT_TRUE(detail->isVisible());
        ASSERT_TRUE(detail->text().startsWith(QChar(0x2068) + name));
        EXPECT_GE(detail->height(), detail->heightForWidth(detail->width()));

        const auto picture = controller->window()->grab().toImage();
        const auto path = QStringLiteral(ZT3_BINARY_DIR "/window-after-conversion.png");
        EXPECT_TRUE(picture.save(path)) << path.toStdString();
    }

} // namespace
} // namespace zt3::testing
