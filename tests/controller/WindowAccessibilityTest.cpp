// The window as a screen reader meets it: its controls named, the progress bar called
// after the phase, the status lines as status bars, and every change of them told.
#include "FlowsHarness.h"
#include "support/AccessibleEventSpy.h"
#include "WindowControls.h"
#include "WindowLayoutSupport.h"
#include "ui/Announcement.h"
#include "ui/PlainTextLabel.h"

#include <QAccessibleTextInterface>
#include <QAccessibleValueInterface>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

namespace zt3::testing {
namespace {

    // Builds and shows the window directly rather than through a launch, so each test meets the
    // bare window, with no conversion or gadget behind it. A fixture-wide spy records the
    // accessibility events it sends.
    class WindowAccessibility : public ControllerTest {
    protected:
        // The spy is checked before the window exists, so that no event sent while the widgets are
        // built goes unrecorded. A fatal failure here keeps the test body from running at all.
        void SetUp() override
        {
            ControllerTest::SetUp();
            ASSERT_TRUE(AccessibleEventSpy::active());
            controller->buildWindow();
            controller->window()->show();
        }

        // Uses a non-fatal expectation because the helper returns a value. A missing interface is
        // marked as a failure, but the null is still handed back to the caller.
        static QAccessibleInterface* accessibleOf(QObject* object)
        {
            QAccessibleInterface* found = QAccessible::queryAccessibleInterface(object);
            EXPECT_NE(found, nullptr);
            return found;
        }

        // Collects every accessibility event sent while the fixture lives. Tests clear it just
        // before the step they measure, so that earlier events do not count.
        AccessibleEventSpy spy;
    };

    TEST_F(WindowAccessibility, ControlsAreNamedAndStatusLinesAreStatusBars)
    {
        auto* popUp = accessibleOf(controller->window()->control(Control::orientation));
        EXPECT_EQ(popUp->role(), QAccessible::ComboBox);
        EXPECT_EQ(popUp->text(QAccessible::Name), QStringLiteral("屏幕方向补偿"));
        EXPECT_EQ(popUp->text(QAccessible::Value), QStringLiteral("不补偿（原始数据）"));

        auto* preview = accessibleOf(controller->window()->control(Control::preview));
        EXPECT_EQ(preview->role(), QAccessible::Graphic);
        EXPECT_EQ(preview->text(QAccessible::Name), QStringLiteral("输出预览"));
        EXPECT_FALSE(preview->text(QAccessible::Description).isEmpty());

        auto* progress = accessibleOf(controller->window()->control(Control::progress));
        EXPECT_EQ(progress->role(), QAccessible::ProgressBar);
        EXPECT_EQ(progress->text(QAccessible::Name), QStringLiteral("就绪"));
        ASSERT_NE(progress->valueInterface(), nullptr);
        EXPECT_EQ(progress->valueInterface()->currentValue().toInt(), 0);
        EXPECT_EQ(progress->valueInterface()->maximumValue().toInt(), 100);

        // The name of each status line follows its label's current text. A screen reader therefore
        // reads whatever the line now says.
        for (const Control control : { Control::deviceStatus, Control::deviceDetail, Control::phase }) {
            auto* line = controlOf<QLabel>(controller->window(), control);
            ASSERT_NE(line, nullptr);
            SCOPED_TRACE(line->text().toStdString());
            auto* accessible = accessibleOf(line);
            EXPECT_EQ(accessible->role(), QAccessible::StatusBar);
            EXPECT_EQ(accessible->text(QAccessible::Name), line->text());
        }
        // The closed pop-up's choice as text and as value, which AT-SPI hands on.
        ASSERT_NE(popUp->textInterface(), nullptr);
        // Takes the whole text, from character 0 up to characterCount, not a slice of it.
        EXPECT_EQ(popUp->textInterface()->text(0, popUp->textInterface()->characterCount()),
            QStringLiteral("不补偿（原始数据）"));
        ASSERT_NE(popUp->valueInterface(), nullptr);
        EXPECT_EQ(popUp->valueInterface()->currentValue().toInt(), 0);
        // The pop-up's value is the index of its choice. Choosing index 2 must then read back as
        // 2, and its text as that entry's title.
        EXPECT_EQ(popUp->valueInterface()->maximumValue().toInt(), 3);
        controller->window()->choose(Control::orientation, 2);
        EXPECT_EQ(popUp->textInterface()->text(0, popUp->textInterface()->characterCount()), QStringLiteral("左右镜像"));
        EXPECT_EQ(popUp->valueInterface()->currentValue().toInt(), 2);

        // The window is a window, each section a grouping named by its title.
        EXPECT_EQ(accessibleOf(controller->window())->role(), QAccessible::Window);
        auto* previewSection = accessibleOf(controller->window()->control(Control::previewSection));
        EXPECT_EQ(previewSection->role(), QAccessible::Grouping);
        // The section takes its accessible name from the title label inside it. The next lines
        // check that the heading carries the same text as static text.
        EXPECT_EQ(previewSection->text(QAccessible::Name), QStringLiteral("03 / 输出预览（160 × 80）"));

        auto* heading = accessibleOf(controller->window()->control(Control::previewSection)->findChild<QLabel*>());
        EXPECT_EQ(heading->role(), QAccessible::StaticText);
        EXPECT_EQ(heading->text(QAccessible::Name), QStringLiteral("03 / 输出预览（160 × 80）"));
    }

    TEST_F(WindowAccessibility, EveryChangeOfTheStatusIsTold)
    {
        // Nothing is plugged into this test's simulated gadget.
        spy.clear();
        // A scan clicked by the user, with nothing plugged in, passes the phase through two texts:
        // the search and then its result.
        emit controller->window()->scanClicked();
        ASSERT_TRUE(waitForScanToEnd());

        EXPECT_EQ(spy.namesOf(controller->window()->control(Control::phase)),
            (QStringList { QStringLiteral("正在检测设备…"), QStringLiteral("未检测到设备") }));
        // The bar's name follows the phase, so it is told the same two names, in the same order.
        EXPECT_EQ(spy.namesOf(controller->window()->control(Control::deviceStatus)), QStringList { QStringLiteral("● 设备未连接") });
        // The bar, named after the phase, is renamed with it.
        EXPECT_EQ(spy.namesOf(controller->window()->control(Control::progress)),
            (QStringList { QStringLiteral("正在检测设备…"), QStringLiteral("未检测到设备") }));
        EXPECT_EQ(
            accessibleOf(controller->window()->control(Control::progress))->text(QAccessible::Name), QStringLiteral("未检测到设备"));
        // The clicked scan's failure raises a single alert.
        EXPECT_EQ(alerts.size(), 1u);

        // The same result again changes no text, and nothing is told.
        spy.clear();
        // A silent scan that finds the same absence leaves every text as it was. A change is told
        // only when the text really differs, so the spy stays empty.
        controller->scanDevice(ScanKind::silent);
        ASSERT_TRUE(waitForScanToEnd());
        EXPECT_TRUE(spy.namesOf(controller->window()->control(Control::phase)).isEmpty());
        EXPECT_TRUE(spy.namesOf(controller->window()->control(Control::deviceStatus)).isEmpty());
    }

    // Built on the flow fixture, so a test can restart, plug a gadget, convert and burn. The spy
    // is created with the fixture and is live from the start.
    class WindowAnnouncements : public FlowTest {
    protected:
        QAccessibleInterface* previewAccessible() const
        {
            return QAccessible::queryAccessibleInterface(controller->window()->control(Control::preview));
        }

        AccessibleEventSpy spy;
    };

    // The ends of a conversion and of a burn change lines out of the focus, which a screen
    // reader does not read; a notification appears with each, which it does.
    TEST_F(WindowAnnouncements, TheEndsOfAConversionAndABurnAreToldWithoutTheFocus)
    {
        // Keeps the success notice alive for an hour, so it is still there when the test looks.
        // The restart that follows is what makes the changed timing take effect.
        setup.timings.successNoticeLifetime = std::chrono::hours(1);
        restart();
        ASSERT_TRUE(AccessibleEventSpy::active());
        // Plugs a gadget with the expected uid, so the burn later in this test has a device to
        // write to.
        plug({ QStringLiteral("--uid"), QString::fromStdString(uid) });
        launch();
        auto* announcement = controller->window()->findChild<Announcement*>();
        ASSERT_NE(announcement, nullptr);
        auto* accessible = QAccessible::queryAccessibleInterface(announcement);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->role(), QAccessible::Notification);
        EXPECT_TRUE(spy.about(announcement, QAccessible::ObjectShow).empty()) << "told at launch";

        // Collects, in order, the names told each time the announcement is shown, read from the
        // spy's ObjectShow events.
        const auto told = [&] {
            QStringList names;
            for (const auto& event : spy.about(announcement, QAccessible::ObjectShow))
                names << event.name;
            return names;
        };
        convert(makeQuarterGIF());
        EXPECT_EQ(told(), QStringList { QStringLiteral("素材转换完成，尚未写入") });
        // The notice is told without taking the focus from wherever the user left it.
        EXPECT_NE(controller->window()->focusWidget(), announcement);

        spy.clear();
        emit controller->window()->burnClicked();
        ASSERT_TRUE(waitUntilIdle());
        // On failure, prints the informative text of the last alert raised.
        ASSERT_EQ(alerts.size(), 1u) << alerts.back().informativeText.toStdString();
        EXPECT_EQ(told(), QStringList { QStringLiteral("烧写完成。") });
    }

    // A still is described as a still, an animation as one; the arrow keys and the zoom
    // tell where the framing is now.
    TEST_F(WindowAnnouncements, ThePreviewTellsWhatItShowsAndEachMoveOfTheFraming)
    {
        ASSERT_TRUE(AccessibleEventSpy::active());
        launch();
        auto* window = controller->window();
        convert(makeQuarterPNG());
        ASSERT_TRUE(waitUntilFramed());
        const QString still = previewAccessible()->text(QAccessible::Description);
        EXPECT_TRUE(still.startsWith(QStringLiteral("转换结果：160 × 80，静态图片。"))) << still.toStdString();
        EXPECT_FALSE(still.contains(QStringLiteral("帧动画"))) << still.toStdString();

        spy.clear();
        // One press of plus zooms to 1.25× around the middle. It is told exactly once, with the
        // zoom and the focus at 50%, 50%.
        QTest::keyClick(window->control(Control::preview), Qt::Key_Plus);
        EXPECT_EQ(spy.about(window->control(Control::preview), QAccessible::DescriptionChanged).size(), 1u);
        EXPECT_TRUE(previewAccessible()->text(QAccessible::Description).endsWith(QStringLiteral("缩放 1.25×，焦点在左起 50%、上起 50%。")))
            << previewAccessible()->text(QAccessible::Description).toStdString();
        spy.clear();
        // An arrow key moves the framing, which is awaited before checking. The zoom stays at
        // 1.25×, but the focus is no longer in the middle.
        QTest::keyClick(window->control(Control::preview), Qt::Key_Right);
        ASSERT_TRUE(waitUntilFramed());
        EXPECT_EQ(spy.about(window->control(Control::preview), QAccessible::DescriptionChanged).size(), 1u);
        const QString moved = previewAccessible()->text(QAccessible::Description);
        EXPECT_TRUE(moved.contains(QStringLiteral("缩放 1.25×"))) << moved.toStdString();
        EXPECT_FALSE(moved.endsWith(QStringLiteral("左起 50%、上起 50%。"))) << moved.toStdString();

        // The GIF's description counts its 36 frames and says it loops, where the PNG was
        // described as a still.
        convert(makeQuarterGIF());
        ASSERT_TRUE(waitUntilFramed());
        const QString animation = previewAccessible()->text(QAccessible::Description);
        EXPECT_TRUE(animation.startsWith(QStringLiteral("转换结果：160 × 80，36 帧动画，循环播放。"))) << animation.toStdString();
    }

    TEST_F(WindowAccessibility, TheDeviceLineElidesItsMiddleOnlyWhenItDoesNotFitAndIsNamedWhole)
    {
        auto* line = qobject_cast<PlainTextLabel*>(controller->window()->control(Control::deviceDetail));
        ASSERT_NE(line, nullptr);
        const QString start = QStringLiteral("/dev/serial/by-id/usb-ZT3_Gadget_");
        const QString end = QStringLiteral("UID ZT3A0C1E55D2F7B9046");
        const QString shortLine = QStringLiteral("/dev/ttyACM0  ·  QRV1.4.2  ·  160×80  ·  ST7735S  ·  ") + end;
        // The 120 filler characters make the line too wide for any window width, so only the long
        // line has to be cut.
        const QString longLine = start + QString(120, QLatin1Char('x')) + QStringLiteral("  ·  ") + end;

        for (const QString& text : { shortLine, longLine }) {
            SCOPED_TRACE(text.toStdString());
            controller->window()->showDevice(QStringLiteral("● 设备已连接，可烧写"), DeviceLook::ready, text);
            settleLayout();
            // The height the label asks for at its present width must stay within two font lines,
            // so the line never wraps into a taller block. The label must also be given at least
            // that height.
            const int oneLine = line->heightForWidth(line->width());
            EXPECT_LE(oneLine, 2 * line->fontMetrics().height());
            EXPECT_GE(line->height(), oneLine);
            // Whether cut or not, the accessible name is the whole text.
            EXPECT_EQ(accessibleOf(line)->text(QAccessible::Name), text);
            const QString shown = line->shownText();
            // A line that fits is shown exactly as given, with no ellipsis.
            if (text == shortLine) {
                EXPECT_EQ(shown, text);
                continue;
            }
            // A cut line fits within the label's contents rect. It keeps the start of the path and
            // the whole UID at its end, and puts an ellipsis in the middle.
            EXPECT_LE(line->fontMetrics().horizontalAdvance(shown), line->contentsRect().width());
            EXPECT_TRUE(shown.startsWith(QStringLiteral("/dev/serial/"))) << shown.toStdString();
            EXPECT_TRUE(shown.endsWith(end)) << shown.toStdString();
            EXPECT_TRUE(shown.contains(QChar(0x2026)));
        }
    }

} // namespace
} // namespace zt3::testing
