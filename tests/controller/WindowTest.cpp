/*
 * Checks the main window the controller builds: the type hierarchy and reading order of its texts,
 * its size and page colour, the fixed column of rows, section sizes, and the preview growing in
 * whole multiples of the screen. Every WindowTest builds, shows and waits for the window before
 * its body runs, and finds widgets by exact text, by the Control enum, or by climbing to the
 * direct child of the page. Further tests check the starting state and that Return never reaches
 * burn. Others check failures that end in one critical alert and closing or quitting while
 * holdBusy() holds the controller busy. The last test runs the real event loop through a Ctrl+Q
 * quit.
 */
#include "ControllerHarness.h"
#include "WindowControls.h"
#include "WindowLayoutSupport.h"

#include "core/AppError.h"
#include "core/OrientationCompensation.h"
#include "ui/MainWindow.h"
#include "ui/Theme.h"
#include "ui/ThemedButton.h"
#include "ui/ThemedPopUpButton.h"
#include "texts/Texts.h"

#include <QFontInfo>
#include <QImage>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QApplication>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace zt3::testing {
namespace {

    class WindowTest : public ControllerTest {
    protected:
        // Each test starts from a window that is built, shown and actually exposed, so geometry
        // read through mapTo and grab() reflects a laid-out window rather than default sizes.
        void SetUp() override
        {
            ControllerTest::SetUp();
            controller->buildWindow();
            controller->window()->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->window()));
        }

        // Linear search over every QLabel in the window; it returns the first exact match or
        // nullptr, so tests ASSERT_NE on the result before using it.
        QLabel* labelWithText(const QString& text) const
        {
            for (auto* candidate : controller->window()->findChildren<QLabel*>())
                if (candidate->text() == text)
                    return candidate;
            return nullptr;
        }

        // A widget's frame in window coordinates.
        QRect place(const QWidget* widget) const
        {
            // Maps the widget's origin into the window and keeps its own size, so left() and top()
            // are offsets from the window's content edge, with no title bar counted.
            return QRect(widget->mapTo(controller->window(), QPoint(0, 0)), widget->size());
        }

        // The outermost widget below the window that holds `widget`: a row of the main column.
        QWidget* rowOf(QWidget* widget) const
        {
            // Climbs parents until the next one is the page; the widget passed in must lie under
            // the page, since nothing stops the climb anywhere else.
            while (widget->parentWidget() != controller->window()->page())
                widget = widget->parentWidget();
            return widget;
        }

        // A control of the window, as the widget it is.
        template <typename Widget = QWidget>
        Widget* widget(Control control) const
        {
            return controlOf<Widget>(controller->window(), control);
        }

        // Finding the gadget and preparing material is what enables the burn button; the
        // Return-key tests need it enabled so that a stray click would be possible.
        void makeBurnable()
        {
            findGadget();
            prepareMaterial();
        }
    };

    // What a text is to the reader; the window's type hierarchy follows from it.
    enum class Role { title, heading, line, status, note };

    // One row of the text table: the exact text of a label and the role it is expected to play.
    struct LabelRole {
        QString text;
        Role role;
    };

    // How strongly a text shows: its size first, then its weight.
    std::pair<int, int> prominence(const QLabel* label)
    {
        // Pairs compare lexicographically, so a 14 px bold text is less prominent than a 15 px
        // normal one, and weight only decides between equal pixel sizes.
        return { QFontInfo(label->font()).pixelSize(), label->font().weight() };
    }

    TEST_F(WindowTest, EveryTextShowsItsRoleInReadingOrder)
    {
        // The footer is a single label whose gaps are made of spaces: 3 around the slash and 38
        // before the motto, so its text must match character for character.
        const QString footer = QStringLiteral("ZT–3") + QString(3, ' ') + "/" + QString(3, ' ') + "v2.5.6"
            + QString(38, ' ') + "FORM FOLLOWS FUNCTION";
        // Rows are listed in reading order; the second loop relies on that order to check that
        // each text stands lower than the previous one in its half.
        const std::vector<LabelRole> table {
            { QStringLiteral("ZT–3"), Role::title },
            { QStringLiteral("像素动画工作台"), Role::heading },
            { QStringLiteral("01 / 设备连接"), Role::heading },
            { QStringLiteral("尚未检测设备"), Role::line },
            { QStringLiteral("请连接 ZT-3。"), Role::note },
            { QStringLiteral("02 / 素材与转换"), Role::heading },
            { QStringLiteral("0.96寸 · 160×80 · ST7735 · 36帧"), Role::note },
            { QStringLiteral("居中铺满 · 最近邻缩放 · 多余部分裁切 · 不留黑边"), Role::note },
            { QStringLiteral("屏幕方向补偿"), Role::line },
            { QStringLiteral("推荐 160×80（2:1）；GIF 自动采样为 36 帧，静态图片复制为 36 帧。"), Role::note },
            { QStringLiteral("03 / 输出预览（160 × 80）"), Role::heading },
            { QStringLiteral("预览与最终烧写使用相同的居中裁切和方向补偿。"), Role::note },
            { QStringLiteral("36 帧  /  RGB565  /  USB"), Role::heading },
            { QStringLiteral("就绪"), Role::status },
            { footer, Role::note },
        };
        const auto* title = labelWithText(QStringLiteral("ZT–3"));
        const auto* firstHeading = labelWithText(QStringLiteral("01 / 设备连接"));
        ASSERT_NE(title, nullptr);
        ASSERT_NE(firstHeading, nullptr);
        // The title's text colour is the reference ink; every role except note must use exactly
        // this colour.
        const QColor ink = title->palette().color(QPalette::WindowText);
        for (const auto& row : table) {
            SCOPED_TRACE(row.text.toStdString());
            const auto* found = labelWithText(row.text);
            ASSERT_NE(found, nullptr);
            const QColor colour = found->palette().color(QPalette::WindowText);
            if (row.role != Role::title) {
                // Strictly less, so no text may even tie with the title in both size and weight.
                EXPECT_LT(prominence(found), prominence(title)) << "the title stands above every text";
            }
            if (row.role == Role::heading) {
                EXPECT_EQ(found->font().weight(), QFont::Bold) << "headings are bold";
            }
            if (row.role == Role::line) {
                // Compared against the first section heading, so a line such as the device status
                // must be larger, or as large and heavier, than the headings.
                EXPECT_GT(prominence(found), prominence(firstHeading)) << "a line the user reads outranks the headings";
            }
            if (row.role == Role::note || row.role == Role::status) {
                EXPECT_LT(found->font().weight(), QFont::DemiBold) << "notes and the phase are never bold";
            }
            // Notes recede in a lighter ink, the advice on the material among them: it warns
            // of nothing. Everything else is in the ink of the title.
            if (row.role == Role::note)
                EXPECT_GT(colour.lightness(), ink.lightness());
            else
                EXPECT_EQ(colour, ink);
        }
        // Reading order runs down each half of the window; sections 02 and 03 stand side by side.
        int previousTop[2] = { -1, -1 };
        // This second pass checks every label's format, wrapping, visibility and vertical order.
        for (const auto& row : table) {
            SCOPED_TRACE(row.text.toStdString());
            auto* found = labelWithText(row.text);
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->textFormat(), Qt::PlainText);
            EXPECT_TRUE(found->wordWrap());
            EXPECT_TRUE(found->isVisible());
            // A label whose left edge is before x = 490, half the 980-wide window, belongs to the
            // left column; the rest are in sections 03 and onward on the right, which keep their
            // own running top.
            const int half = place(found).left() < 980 / 2 ? 0 : 1;
            EXPECT_GT(place(found).top(), previousTop[half]);
            previousTop[half] = place(found).top();
        }
        // At launch no material is loaded, so its label is hidden and empty but still plain text
        // and no wider than 390.
        EXPECT_FALSE(controller->window()->isMaterialShown());
        EXPECT_TRUE(controller->window()->materialText().isEmpty());
        EXPECT_EQ(widget<QLabel>(Control::material)->textFormat(), Qt::PlainText);
        EXPECT_LE(widget<QLabel>(Control::material)->maximumWidth(), 390);
        // The Control lookups must resolve to the very labels that carry these texts, not to
        // copies elsewhere in the window.
        EXPECT_EQ(widget(Control::deviceStatus), labelWithText(QStringLiteral("尚未检测设备")));
        EXPECT_EQ(widget(Control::deviceDetail), labelWithText(QStringLiteral("请连接 ZT-3。")));
        EXPECT_EQ(widget(Control::phase), labelWithText(QStringLiteral("就绪")));
    }

    TEST_F(WindowTest, WindowIsAResizableLightPaperPage)
    {
        auto* window = controller->window();
        EXPECT_EQ(window->windowTitle(), QStringLiteral("ZT-3小工具 v2.5.6"));
        // The designed size is 980 by 740; the minimum lies below and the maximum beyond a 1920 by
        // 1080 screen, so the window can shrink and be maximised.
        EXPECT_EQ(window->size(), QSize(980, 740));
        EXPECT_LT(window->minimumWidth(), 980);
        EXPECT_LT(window->minimumHeight(), 740);
        EXPECT_GT(window->maximumWidth(), 1920);
        EXPECT_GT(window->maximumHeight(), 1080);
        EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowCloseButtonHint));
        EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        EXPECT_EQ(window->style()->name().toLower(), QStringLiteral("fusion"));
        EXPECT_TRUE(window->autoFillBackground());
        EXPECT_EQ(window->palette().color(QPalette::Window), Theme::background());
        // Pixel (5, 735) sits in the bottom-left margin of the 980 by 740 window, outside every
        // row, so it shows whatever the window itself fills with.
        EXPECT_EQ(window->grab().toImage().pixel(5, 735), Theme::background().rgb());
    }

    TEST_F(WindowTest, RowsSitInAColumnOfFixedWidthAndSpacing)
    {
        auto* window = controller->window();
        auto rows = QList<QWidget*> {};
        // Only visible direct children of the page count as rows; hidden helpers would otherwise
        // change the count of 7.
        for (auto* child : window->page()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->isVisible())
                rows.append(child);
        // findChildren gives no geometric order, so rows are sorted by their top edge before gaps
        // are measured.
        std::sort(rows.begin(), rows.end(), [this](auto* a, auto* b) { return place(a).top() < place(b).top(); });
        ASSERT_EQ(rows.size(), 7); // header, separator, 01, 02 + 03, burn row, progress row, footer

        // The window manager's title bar lies outside the content: the column starts 24 in
        // from the top as from the sides, and its rows stand 10 apart.
        EXPECT_EQ(place(rows.first()).top(), 24);
        EXPECT_EQ(rows.first()->height(), 82);
        for (int i = 0; i + 1 < rows.size(); ++i)
            EXPECT_EQ(place(rows[i + 1]).top() - place(rows[i]).bottom() - 1, 10) << "gap after row " << i;
        // The loop stops before the last row, the footer, which is checked separately because it
        // is narrower than the 932 = 980 - 2 × 24 column.
        for (int i = 0; i + 1 < rows.size(); ++i) {
            EXPECT_EQ(place(rows[i]).left(), 24) << "row " << i;
            EXPECT_EQ(rows[i]->width(), 932) << "row " << i;
        }
        auto* footer = rows.last();
        EXPECT_EQ(place(footer).left(), 24);
        EXPECT_LT(footer->width(), 932);
        // 740 - (bottom + 1) is the empty space below the footer, at least 18 px.
        EXPECT_GE(740 - place(footer).bottom() - 1, 18);
    }

    TEST_F(WindowTest, SectionsHaveTheirSizes)
    {
        // The device status label's parent is the status box of section 01, which must span at
        // least 850 px and end exactly where the scan button ends.
        auto* status = widget(Control::deviceStatus)->parentWidget();
        EXPECT_GE(status->width(), 850);
        EXPECT_EQ(place(widget(Control::scan)).right(), place(status).right());

        // The row holding the choose button must have exactly two direct QFrame children, the
        // material section and the preview section, equal in width and height.
        const auto material = rowOf(widget(Control::choose))->findChildren<QFrame*>(Qt::FindDirectChildrenOnly);
        ASSERT_EQ(material.size(), 2);
        auto* preview = widget(Control::previewSection);
        EXPECT_TRUE(material.contains(preview));
        for (auto* section : material) {
            EXPECT_EQ(section->width(), 459);
            EXPECT_EQ(section->height(), material.first()->height());
        }
        EXPECT_EQ(widget(Control::choose)->parentWidget()->width(), 431);
        EXPECT_EQ(widget(Control::preview)->parentWidget()->width(), 431);

        // The largest whole enlargement of the screen that the section holds.
        EXPECT_EQ(widget(Control::preview)->size(), QSize(320, 160));
        EXPECT_FALSE(controller->window()->hasPreview());

        EXPECT_EQ(widget(Control::phase)->width(), 210);
        // The progress bar starts 12 px after the phase label's last pixel column.
        EXPECT_EQ(place(widget(Control::progress)).left(), place(widget(Control::phase)).right() + 1 + 12);
        // 980 - 24 - 1 = 955 is the last pixel column inside the right margin; the progress bar
        // and the burn button both end there.
        EXPECT_EQ(place(widget(Control::progress)).right(), 980 - 24 - 1);
        EXPECT_EQ(place(widget(Control::burn)).right(), 980 - 24 - 1);
    }

    // One row of the resize table: the window size to apply, the preview size expected, and
    // whether the two sections stand side by side.
    struct GrownWindow {
        QSize window;
        QSize preview;
        bool sideBySide; // sections 02 and 03; else 03 below 02
    };

    TEST_F(WindowTest, ThePreviewGrowsWithTheWindowInWholeEnlargements)
    {
        auto* window = controller->window();
        auto* area = window->findChild<QScrollArea*>();
        ASSERT_NE(area, nullptr);
        auto* material = widget(Control::choose);
        // Climbs from the choose button to its first QFrame ancestor, the material section, which
        // the preview section is placed against.
        while (!qobject_cast<QFrame*>(material))
            material = material->parentWidget();
        // Wider and taller, and back: each the largest whole enlargement that the section
        // holds without the page scrolling; too narrow for two sections, the preview goes
        // below the material, at its smallest when the page scrolls down anyway.
        const std::vector<GrownWindow> table {
            { { 1300, 900 }, { 480, 240 }, true },
            { { 1700, 1050 }, { 640, 320 }, true },
            { { 1700, 740 }, { 320, 160 }, true }, // as wide, but no taller than designed
            { { 980, 740 }, { 320, 160 }, true },
            { { 700, 1400 }, { 480, 240 }, false },
            { { 700, 740 }, { 320, 160 }, false },
            { { 980, 740 }, { 320, 160 }, true },
        };
        // The table ends back at 980 × 740, so a layout that fails to shrink back is caught on the
        // last row.
        for (const auto& row : table) {
            SCOPED_TRACE(std::to_string(row.window.width()) + "x" + std::to_string(row.window.height()));
            window->resize(row.window);
            // Resizing only posts events; processing them and then settling the layout makes the
            // new geometry visible before it is measured.
            QCoreApplication::processEvents();
            settleLayout();
            auto* preview = widget(Control::preview);
            // Sizes step through whole multiples of 160 × 80: 320 × 160 (×2), 480 × 240 (×3) and
            // 640 × 320 (×4).
            EXPECT_EQ(preview->size(), row.preview);
            // The preview must lie fully inside its container, so a larger multiple may never be
            // chosen by letting it overflow.
            EXPECT_TRUE(QRect(QPoint(), preview->parentWidget()->size()).contains(preview->geometry()));
            auto* section = widget(Control::previewSection);
            if (row.sideBySide) {
                EXPECT_EQ(place(section).top(), place(material).top());
                EXPECT_GT(place(section).left(), place(material).right());
            } else {
                EXPECT_EQ(place(section).left(), place(material).left());
                EXPECT_GT(place(section).top(), place(material).bottom());
            }
            // Width always fits: there is no horizontal scroll bar and its range is empty at every
            // size.
            EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
            EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0);
            // The page scrolls down only when it does not fit, never to make the preview larger.
            if (area->verticalScrollBar()->isVisible()) {
                EXPECT_EQ(preview->size(), QSize(320, 160));
            }
        }
    }

    // The material line keeps its room while it is hidden, so that the method line and
    // everything below it already stand where they stand once a material is described.
    TEST_F(WindowTest, HiddenMaterialLineKeepsItsRoom)
    {
        // The method line just below the material label is used to measure the gap after the
        // hidden label.
        auto* method = labelWithText(QStringLiteral("居中铺满 · 最近邻缩放 · 多余部分裁切 · 不留黑边"));
        ASSERT_NE(method, nullptr);
        auto* material = widget(Control::material);
        EXPECT_FALSE(material->isVisible());
        // Both gaps are 9 px, measured with the same bottom + 1 rule, so the hidden label still
        // takes its space in the layout.
        EXPECT_EQ(place(material).top() - place(widget(Control::choose)).bottom() - 1, 9);
        EXPECT_EQ(place(method).top() - place(material).bottom() - 1, 9);
        // Four ascent heights, room for four lines of text before any material is described.
        EXPECT_GE(material->height(), 4 * QFontMetrics(material->font()).ascent()) << "the name, the source, the output and a damage";
    }

    // Lightness difference of two colours, 0 to 255.
    int lightnessGap(const QColor& a, const QColor& b)
    {
        // Only lightness is compared, so two hues of equal lightness count as a gap of 0.
        return std::abs(a.lightness() - b.lightness());
    }

    TEST_F(WindowTest, ButtonsShowTheirWholeTitlesAndTheTwoActionsStandOut)
    {
        auto* scan = widget<QPushButton>(Control::scan);
        auto* choose = widget<QPushButton>(Control::choose);
        auto* burn = widget<QPushButton>(Control::burn);
        // The scan, choose and burn buttons must all be ThemedButton instances, since their
        // fillColor and titleColor are read directly.
        const std::vector<QPushButton*> buttons { scan, choose, burn };
        for (auto* button : buttons) {
            SCOPED_TRACE(button->text().toStdString());
            auto* themed = qobject_cast<ThemedButton*>(button);
            ASSERT_NE(themed, nullptr);
            EXPECT_EQ(themed->height(), scan->height()) << "one row height for every button";
            // The button is at least as wide as its title's advance in its own font, so the title
            // is never elided.
            EXPECT_GE(themed->width(), themed->fontMetrics().horizontalAdvance(themed->text()));
            // A lightness gap of at least 100 on the 0–255 scale between fill and title.
            EXPECT_GE(lightnessGap(themed->fillColor, themed->titleColor), 100) << "the title reads on its fill";
        }
        const auto fill = [](QPushButton* button) { return qobject_cast<ThemedButton*>(button)->fillColor; };
        // Scan matches the window's paper colour; choose and burn each have their own fill,
        // distinct from each other and from it.
        EXPECT_EQ(fill(scan), controller->window()->palette().color(QPalette::Window))
            << "the scan button is a plain paper button";
        EXPECT_NE(fill(choose), fill(scan));
        EXPECT_NE(fill(burn), fill(scan));
        EXPECT_NE(fill(burn), fill(choose));

        auto* popup = widget<ThemedPopUpButton>(Control::orientation);
        EXPECT_EQ(popup->size(), QSize(250, 38));
        ASSERT_EQ(popup->count(), 4);
        // An item's index is its orientation's number.
        for (const auto orientation : allOrientations)
            EXPECT_EQ(popup->itemText(number(orientation)), orientationLabel(orientation));
        EXPECT_EQ(popup->currentIndex(), 0);
        EXPECT_EQ(popup->toolTip(), QStringLiteral("右侧预览与最终烧写数据使用相同的方向补偿。"));
        EXPECT_EQ(popup->font().weight(), QFont::DemiBold);

        EXPECT_EQ(widget<QProgressBar>(Control::progress)->minimum(), 0);
        EXPECT_EQ(widget<QProgressBar>(Control::progress)->maximum(), 100);
        EXPECT_EQ(controller->window()->progress(), 0);
    }

    TEST_F(WindowTest, BuildingLogsTheLayoutLineAndLeavesOnlyBurnDisabled)
    {
        EXPECT_EQ(logLines(), QStringList { QStringLiteral("ZT-3固定使用0.96寸160×80 ST7735、36帧布局；极速写入默认启用。") });
        EXPECT_TRUE(controller->window()->isControlEnabled(Control::scan));
        EXPECT_TRUE(controller->window()->isControlEnabled(Control::choose));
        EXPECT_TRUE(controller->window()->isControlEnabled(Control::orientation));
        EXPECT_FALSE(controller->window()->isControlEnabled(Control::burn));
        EXPECT_EQ(controller->window()->deviceStatus(), QStringLiteral("尚未检测设备"));
    }

    TEST_F(WindowTest, ReturnNeverReachesTheBurnButtonFromAnotherControl)
    {
        makeBurnable();
        ASSERT_TRUE(controller->window()->isControlEnabled(Control::burn));
        QSignalSpy clicks(widget<QPushButton>(Control::burn), &QPushButton::clicked);
        // Any confirmation that did open would be answered with its button 1; the test then also
        // checks that none opened at all.
        answer = [](const Alert&) { return 1; };
        for (QWidget* control :
            std::initializer_list<QWidget*> { controller->window(), widget(Control::scan), widget(Control::choose) }) {
            control->setFocus();
            QTest::keyClick(control, Qt::Key_Return);
            // Both the main Return key and the keypad Enter are sent, because a default button
            // reacts to either.
            QTest::keyClick(control, Qt::Key_Enter);
        }
        EXPECT_EQ(clicks.count(), 0);
        EXPECT_TRUE(alerts.empty()) << "no confirmation was opened";
    }

    TEST_F(WindowTest, TheFocusedPopUpKeepsReturnForItself)
    {
        makeBurnable();
        QSignalSpy clicks(widget<QPushButton>(Control::burn), &QPushButton::clicked);
        controller->window()->activateWindow();
        widget<ThemedPopUpButton>(Control::orientation)->setFocus();
        QTest::keyClick(widget<ThemedPopUpButton>(Control::orientation), Qt::Key_Return);
        EXPECT_EQ(clicks.count(), 0);
        // choices being set shows that Return opened the popup's own list instead of passing on to
        // a default button.
        ASSERT_NE(widget<ThemedPopUpButton>(Control::orientation)->choices, nullptr);
    }

    TEST_F(WindowTest, FailClearsBusyShowsPhaseLogsAndAlerts)
    {
        holdBusy();
        controller->window()->showProgress(52);
        // The error carries its reason in texts; the alert's informative text and the log line
        // both repeat it unchanged.
        controller->fail(AppError(ErrorKind::deviceReportRefused, { .texts = { "no reply" } }));

        EXPECT_FALSE(controller->state().busy);
        EXPECT_TRUE(controller->window()->isControlEnabled(Control::choose));
        EXPECT_TRUE(controller->window()->isControlEnabled(Control::scan));
        EXPECT_EQ(controller->window()->phase(), QStringLiteral("失败"));
        // The bar measured the task that failed; it is empty beside "失败".
        EXPECT_EQ(controller->window()->progress(), 0);
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].style, AlertStyle::critical);
        EXPECT_EQ(alerts[0].message, QStringLiteral("操作失败"));
        EXPECT_EQ(alerts[0].informativeText, QStringLiteral("no reply"));
        EXPECT_EQ(alerts[0].buttons, QStringList { QStringLiteral("好") });
        EXPECT_TRUE(logLines().contains(QStringLiteral("错误：no reply")));
        releaseBusy();
    }

    // ffmpeg's complaint about a file it cannot decode: the alert says so in the user's
    // words, with ffmpeg's own lines behind the details button and not on standard error.
    TEST_F(WindowTest, FFmpegsWordsGoToTheAlertsDetailsOnly)
    {
        const auto fakeFFmpeg = folder / "complaining-ffmpeg";
        std::ofstream(fakeFFmpeg) << "#!/bin/sh\necho '[png @ 0x55d0] IHDR: CRC error' >&2\nexit 1\n";
        std::filesystem::permissions(fakeFFmpeg, std::filesystem::perms::owner_all);
        QImage(16, 16, QImage::Format_RGB32).save(QString::fromStdString((folder / "picture.png").string()));
        // Only this program is offered as ffmpeg, and the picker will return the saved PNG without
        // a dialog.
        ffmpegCandidates = { fakeFFmpeg.string() };
        nextPick = folder / "picture.png";
        controller->choosePicture();
        // The conversion runs asynchronously; waiting for busy to clear ensures the failure has
        // been reported before the alert is read.
        ASSERT_TRUE(waitFor([this] { return !controller->state().busy; }));

        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].message, QStringLiteral("操作失败"));
        EXPECT_EQ(alerts[0].informativeText,
            QStringLiteral("无法打开 \u2068picture.png\u2069：\n无法解码这个文件：它可能已损坏，或使用了不支持的编码。"));
        EXPECT_EQ(alerts[0].details, QStringLiteral("[png @ 0x55d0] IHDR: CRC error"));
        EXPECT_TRUE(logLines().contains(QStringLiteral("错误：无法解码这个文件：它可能已损坏，或使用了不支持的编码。")));
        // Standard error is flushed before stderr.txt in the test folder is read, so nothing
        // written so far is missing from the check.
        std::fflush(stderr);
        std::ifstream capture(folder / "stderr.txt");
        const std::string written((std::istreambuf_iterator<char>(capture)), std::istreambuf_iterator<char>());
        EXPECT_EQ(written.find("CRC error"), std::string::npos) << written;
        // A failed conversion leaves no file behind in the generated folder.
        EXPECT_TRUE(std::filesystem::is_empty(folder / "data" / "ZT3Tool" / "generated"));
    }

    // holdBusy() holds a conversion: closing asks whether to stop it, "继续转换" first.
    void expectBusyAlert(const Alert& alert)
    {
        EXPECT_EQ(alert.style, AlertStyle::warning);
        EXPECT_EQ(alert.message, QStringLiteral("正在转换素材"));
        EXPECT_EQ(alert.informativeText, QStringLiteral("素材转换尚未完成。现在退出会停止转换，本次转换生成的文件不会保留。"));
        EXPECT_EQ(alert.buttons, (QStringList { QStringLiteral("继续转换"), QStringLiteral("停止并退出") }));
        // Default button 0 is the first one, "继续转换", so confirming by keyboard keeps the
        // conversion running.
        EXPECT_EQ(alert.defaultButton, 0);
    }

    TEST_F(WindowTest, ClosingIsRefusedWhileBusy)
    {
        holdBusy();
        EXPECT_FALSE(controller->window()->isControlEnabled(Control::scan));
        EXPECT_FALSE(controller->window()->isControlEnabled(Control::choose));
        EXPECT_FALSE(controller->window()->isControlEnabled(Control::burn));
        EXPECT_FALSE(controller->window()->isControlEnabled(Control::orientation));
        // close() returns false because the close was refused; the window stays visible and one
        // warning is recorded.
        EXPECT_FALSE(controller->window()->close());
        EXPECT_TRUE(controller->window()->isVisible());
        ASSERT_EQ(alerts.size(), 1u);
        expectBusyAlert(alerts[0]);

        // After release no conversion is held, so closing succeeds without asking.
        releaseBusy(); // the held conversion fails: one more alert, no busy one
        alerts.clear();
        EXPECT_TRUE(controller->window()->close());
        EXPECT_FALSE(controller->window()->isVisible());
        EXPECT_TRUE(alerts.empty());
    }

    TEST_F(WindowTest, QuittingIsRefusedWhileBusy)
    {
        holdBusy();
        QSignalSpy quitting(qApp, &QCoreApplication::aboutToQuit);
        // mayQuit() asks once and refuses; Ctrl+Q asks again, which gives two identical warnings.
        EXPECT_FALSE(controller->mayQuit());
        ASSERT_TRUE(QTest::qWaitForWindowActive(controller->window()));
        QTest::keyClick(controller->window(), Qt::Key_Q, Qt::ControlModifier);
        ASSERT_EQ(alerts.size(), 2u);
        expectBusyAlert(alerts[0]);
        expectBusyAlert(alerts[1]);
        QCoreApplication::processEvents();
        // aboutToQuit never fired, so the refusal stopped the quit before the application began to
        // end.
        EXPECT_EQ(quitting.count(), 0);
        EXPECT_TRUE(controller->window()->isVisible());

        releaseBusy();
        alerts.clear();
        EXPECT_TRUE(controller->mayQuit());
        EXPECT_TRUE(alerts.empty());
    }

} // namespace
} // namespace zt3::testing

namespace zt3::testing {
namespace {

    // Uses plain ControllerTest without WindowTest's SetUp; start() builds and shows the window
    // itself here.
    TEST_F(ControllerTest, QuitWhileIdleEndsTheEventLoopAndStopsThePresenceTimer)
    {
        // With no Python candidates, start launches no child processes that could keep the loop
        // alive or raise alerts.
        pythonCandidates.clear(); // nothing to scan with: no child programs
        controller->start();
        ASSERT_TRUE(QTest::qWaitForWindowActive(controller->window()));
        ASSERT_EQ(controller->state().presenceWatchIntervalMs, 1000);

        // The press fires only once exec() below is running, so Ctrl+Q is handled by the real
        // event loop.
        QTimer press;
        press.setSingleShot(true);
        QObject::connect(&press, &QTimer::timeout, [this] {
            QTest::keyClick(controller->window(), Qt::Key_Q, Qt::ControlModifier);
        });
        press.start(0);
        QTimer giveUp;
        giveUp.setSingleShot(true);
        // If quitting hangs, this ends the loop with 1 after 20 seconds, turning a hang into a
        // failed expectation.
        QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        giveUp.start(20000);

        EXPECT_EQ(QApplication::exec(), 0);
        // An interval of 0 reads as false, meaning the presence watch was stopped when the window
        // quit.
        EXPECT_FALSE(controller->state().presenceWatchIntervalMs);
        EXPECT_TRUE(alerts.empty());
    }

} // namespace
} // namespace zt3::testing
