// What the window's pixels show: every text reads at 4.5:1 against the ground it sits
// on, the preview's focus mark stands out at 3:1 from the paper around it and from the
// picture inside it, and disabled controls and toggles that are on look so.

#include "FlowsHarness.h"
#include "WindowControls.h"
#include "WindowLayoutSupport.h"
#include "texts/Texts.h"
#include "ui/Drawing.h"
#include "ui/MainWindow.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

namespace zt3::testing {
namespace {

    QColor pixelAt(const QImage& image, QPoint point) { return QColor(image.pixel(point)); }

    // The colour most of `area` has.
    QColor commonestColour(const QImage& image, const QRect& area)
    {
        QHash<QRgb, int> counts;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                ++counts[image.pixel(x, y)];
        QRgb commonest = 0;
        int most = -1;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > most) {
                most = it.value();
                commonest = it.key();
            }
        return QColor(commonest);
    }

    // How a text in `area` stands out: its ground is the colour most of the area has, its
    // colour the pixel that differs most from that ground (where a stroke covers a whole
    // pixel; smoothed edges lie between the two and can only make this lower).
    struct Legibility {
        QColor ground;
        QColor text;
        double ratio = 1;
    };

    Legibility legibility(const QImage& image, const QRect& area)
    {
        Legibility result;
        result.ground = commonestColour(image, area);
        result.text = result.ground;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor colour = pixelAt(image, { x, y });
                if (const double ratio = contrast(colour, result.ground); ratio > result.ratio) {
                    result.ratio = ratio;
                    result.text = colour;
                }
            }
        return result;
    }

    // The window's picture with `widget` scrolled into view where the page is larger than
    // the window, and the part of the picture that shows the widget.
    QImage pictureShowing(MainWindow* window, QWidget* widget, QRect& area)
    {
        for (auto* page = widget->parentWidget(); page; page = page->parentWidget())
            if (auto* scroll = qobject_cast<QScrollArea*>(page))
                scroll->ensureWidgetVisible(widget, 0, 0);
        settleLayout();
        QApplication::processEvents();
        area = widget->visibleRegion().boundingRect().translated(widget->mapTo(window, QPoint(0, 0)));
        const QImage picture = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(picture.size(), window->size()) << "one pixel a point";
        return picture;
    }

    // Every label the window shows, measured on the window's own picture.
    void expectEveryTextLegible(MainWindow* window, const char* state)
    {
        settleLayout();
        int measured = 0;
        for (auto* label : window->findChildren<QLabel*>()) {
            if (!label->isVisibleTo(window) || label->text().isEmpty())
                continue;
            QRect area;
            const QImage picture = pictureShowing(window, label, area);
            ASSERT_FALSE(area.isEmpty()) << state << ": \"" << label->text().toStdString() << "\" is out of sight";
            const auto seen = legibility(picture, area);
            EXPECT_GE(seen.ratio, 4.5) << state << ": \"" << label->text().toStdString() << "\" in "
                                       << seen.text.name().toStdString() << " on " << seen.ground.name().toStdString();
            ++measured;
        }
        EXPECT_GE(measured, 8) << state << ": the window's labels were found";
    }

    // The status line in each of its looks, the hints, notes and footer around it.
    TEST_F(FlowTest, EveryTextReadsAgainstItsGroundInEachState)
    {
        launch();
        auto* window = controller->window();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        ASSERT_TRUE(waitForScanToEnd());
        expectEveryTextLegible(window, "no gadget");

        plug();
        controller->scanDevice(ScanKind::silent);
        ASSERT_TRUE(waitFor([&] { return controller->state().device.has_value(); }, 20000));
        ASSERT_TRUE(waitForScanToEnd());
        expectEveryTextLegible(window, "connected");

        convert(makeQuarterPNG());
        ASSERT_TRUE(controller->state().preparedPath);
        expectEveryTextLegible(window, "with material");

        window->showDevice(window->deviceStatus(), DeviceLook::mismatched, QString());
        expectEveryTextLegible(window, "another screen");

        // The advice under the material's controls is no error: it is in the hints' grey,
        // not in red.
        const auto labels = window->findChildren<QLabel*>();
        const auto advice = std::find_if(
            labels.cbegin(), labels.cend(), [](const QLabel* label) { return label->text() == materialAdvice(); });
        ASSERT_NE(advice, labels.cend());
        QRect area;
        const QImage picture = pictureShowing(window, *advice, area);
        EXPECT_EQ(legibility(picture, area).text, Theme::secondaryText());
    }

    // Along each edge of the focused preview, the mark's outermost colour against the paper
    // just outside, and its better colour against the picture just inside.
    TEST_F(FlowTest, ThePreviewsFocusMarkStandsOutFromThePaperAndThePicture)
    {
        launch();
        convert(makeQuarterPNG());
        ASSERT_TRUE(controller->state().preparedPath);
        auto* window = controller->window();
        auto* view = window->control(Control::preview);
        view->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(view->hasFocus());
        QRect area;
        const QImage picture = pictureShowing(window, view, area);
        ASSERT_EQ(area.size(), view->size());

        // Where the picture starts: the first pixel inward that is no longer the mark's.
        const QColor outer = pixelAt(picture, area.topLeft());
        const QColor inner = pixelAt(picture, area.topLeft() + QPoint(3, 3));
        ASSERT_NE(outer, inner) << "a mark of two colours";
        const struct {
            const char* edge;
            QPoint outside;
            QPoint onMark;
            QPoint step; // one pixel inward
        } edges[] = {
            { "left", { area.left() - 1, 0 }, { area.left(), 0 }, { 1, 0 } },
            { "right", { area.right() + 1, 0 }, { area.right(), 0 }, { -1, 0 } },
            { "top", { 0, area.top() - 1 }, { 0, area.top() }, { 0, 1 } },
            { "bottom", { 0, area.bottom() + 1 }, { 0, area.bottom() }, { 0, -1 } },
        };
        int samples = 0;
        for (const auto& edge : edges) {
            const bool across = edge.step.x() == 0;
            for (int along = 8; along < (across ? area.width() : area.height()) - 8; along += 7) {
                const QPoint offset = across ? QPoint(area.left() + along, 0) : QPoint(0, area.top() + along);
                const QPoint outside = edge.outside + offset;
                QPoint mark = edge.onMark + offset;
                EXPECT_GE(contrast(pixelAt(picture, mark), pixelAt(picture, outside)), 3.0) << edge.edge << " at " << along;
                for (int step = 0; step < 8 && (pixelAt(picture, mark) == outer || pixelAt(picture, mark) == inner); ++step)
                    mark += edge.step;
                const QColor beside = pixelAt(picture, mark);
                EXPECT_GE(std::max(contrast(outer, beside), contrast(inner, beside)), 3.0)
                    << edge.edge << " at " << along << ": the mark against " << beside.name().toStdString();
                ++samples;
            }
        }
        EXPECT_GT(samples, 100);
    }

    // The frame and title of a disabled button against an enabled one beside it, and a
    // toggle on against the same toggle off.
    TEST_F(FlowTest, DisabledButtonsAndTogglesThatAreOnLookSo)
    {
        launch();
        auto* window = controller->window();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        auto* enabled = window->control(Control::scan);
        auto* disabled = window->control(Control::wholePicture);
        ASSERT_TRUE(enabled->isEnabled());
        ASSERT_FALSE(disabled->isEnabled()) << "nothing to frame yet";
        QRect on;
        QRect off;
        const QImage enabledPicture = pictureShowing(window, enabled, on);
        const QImage picture = pictureShowing(window, disabled, off);
        ASSERT_EQ(on.size(), enabled->size());
        ASSERT_EQ(off.size(), disabled->size());
        const QPoint frame(0, 0);
        const QPoint fill(3, 3);
        EXPECT_GE(contrast(pixelAt(enabledPicture, on.topLeft() + frame), pixelAt(picture, off.topLeft() + frame)), 3.0)
            << "the frames";
        const auto enabledTitle = legibility(enabledPicture, on.adjusted(6, 6, -6, -6));
        const auto disabledTitle = legibility(picture, off.adjusted(6, 6, -6, -6));
        EXPECT_GE(contrast(enabledTitle.text, disabledTitle.text), 2.0) << "the titles";
        EXPECT_GE(disabledTitle.ratio, 4.5) << "a disabled title still reads";
        EXPECT_GE(contrast(pixelAt(picture, off.topLeft() + frame), pixelAt(picture, off.topLeft() + fill)), 3.0)
            << "a disabled button's edge still shows";

        convert(makeQuarterPNG());
        ASSERT_TRUE(controller->state().preparedPath);
        for (const auto control : { Control::wholePicture, Control::dither, Control::readBack }) {
            auto* toggle = qobject_cast<QPushButton*>(window->control(control));
            ASSERT_TRUE(toggle && toggle->isCheckable() && toggle->isEnabled()) << toggle->text().toStdString();
            const bool was = toggle->isChecked();
            const QImage before = toggle->grab().toImage().convertToFormat(QImage::Format_RGB32);
            toggle->setChecked(!was);
            const QImage after = toggle->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QImage& checked = was ? before : after;
            const QImage& unchecked = was ? after : before;
            EXPECT_GE(contrast(pixelAt(checked, fill), pixelAt(unchecked, fill)), 3.0) << toggle->text().toStdString();
            EXPECT_GE(legibility(checked, checked.rect().adjusted(6, 6, -6, -6)).ratio, 4.5)
                << toggle->text().toStdString();
            toggle->setChecked(was);
            ASSERT_TRUE(waitUntilFramed());
        }
    }

} // namespace
} // namespace zt3::testing
