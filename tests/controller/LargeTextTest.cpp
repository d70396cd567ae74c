// The window on a real display (Xvfb, 1920 × 1080 or 1366 × 768) at the font setting this
// run is given (QT_FONT_DPI, which scales the whole window): its frame stays within the
// screen's free area, it opens at its top left with every action in reach without scrolling
// sideways, and every label shows its whole text, reachable by scrolling down where the
// screen is too low for the page.
#include "FlowsHarness.h"
#include "WindowControls.h"
#include "WindowLayoutSupport.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <cstdlib>

namespace zt3::testing {
namespace {

    class LargeText : public FlowTest {
    protected:
        void expectWindowFitsAndTextsAreWhole(const char* state)
        {
            SCOPED_TRACE(state);
            settleLayout();
            QTest::qWait(200); // the window manager's framing, where there is one
            auto* window = controller->window();
            const QScreen* screen = window->screen();
            ASSERT_NE(screen, nullptr);
            EXPECT_TRUE(screen->availableGeometry().contains(window->frameGeometry()))
                << "frame " << rect(window->frameGeometry()) << " on " << rect(screen->availableGeometry());

            // Every part of the page can be scrolled into view, downwards only, and the
            // window shows the page from its top left.
            auto* area = window->findChild<QScrollArea*>();
            ASSERT_NE(area, nullptr);
            QWidget* page = window->page();
            EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
            EXPECT_EQ(area->viewport()->width(), page->width());
            EXPECT_EQ(area->viewport()->height() + area->verticalScrollBar()->maximum(), page->height());
            EXPECT_EQ(area->horizontalScrollBar()->value(), 0);
            // Nothing the window did moved the page from its top: not the focus passed on
            // from the controls that a conversion disables.
            EXPECT_EQ(area->verticalScrollBar()->value(), 0);
            for (const auto control : { Control::scan, Control::choose, Control::burn }) {
                QWidget* button = controlOf<QWidget>(window, control);
                const QRect shown(button->mapTo(area->viewport(), QPoint()), button->size());
                EXPECT_GE(shown.left(), 0) << button->accessibleName().toStdString();
                EXPECT_LE(shown.right(), area->viewport()->width() - 1) << button->accessibleName().toStdString();
            }

            int labels = 0;
            for (auto* label : page->findChildren<QLabel*>()) {
                if (!label->isVisibleTo(page))
                    continue;
                ++labels;
                const auto name = label->text().toStdString();
                EXPECT_TRUE(QRect(QPoint(0, 0), label->parentWidget()->size()).contains(label->geometry())) << name;
                EXPECT_GE(label->height(), label->heightForWidth(label->width())) << name;
                if (!label->wordWrap()) {
                    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text())) << name;
                }
            }
            EXPECT_GT(labels, 10);
        }

        static std::string rect(const QRect& r)
        {
            return std::to_string(r.width()) + "x" + std::to_string(r.height()) + "+" + std::to_string(r.x()) + "+"
                + std::to_string(r.y());
        }
    };

    TEST_F(LargeText, TheWindowFitsTheScreenWithEveryTextWhole)
    {
        // The setting must have reached the window, or this run checks nothing new.
        const char* dpi = std::getenv("QT_FONT_DPI");
        ASSERT_NE(dpi, nullptr);
        const QScreen* screen = QGuiApplication::primaryScreen();
        ASSERT_DOUBLE_EQ(screen->devicePixelRatio(), std::atof(dpi) / 96.0);
        // 1366 at 1.5 times is 910 whole points across, 1365 pixels.
        const QSize pixels = screen->size() * screen->devicePixelRatio();
        const bool large = pixels == QSize(1920, 1080);
        ASSERT_TRUE(large || (pixels.height() == 768 && std::abs(pixels.width() - 1366) <= 1))
            << pixels.width() << "x" << pixels.height();

        launch();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->window(), 10000));
        expectWindowFitsAndTextsAreWhole("just launched");
        // Where the whole page fits the screen, nothing scrolls.
        if (large && screen->devicePixelRatio() <= 1.5) {
            EXPECT_FALSE(controller->window()->findChild<QScrollArea*>()->verticalScrollBar()->isVisible());
        }
        convert(makeQuarterGIF((longChineseName(60) + QStringLiteral(".gif")).toStdString()));
        expectWindowFitsAndTextsAreWhole("after converting a picture with a long name");
    }

} // namespace
} // namespace zt3::testing
