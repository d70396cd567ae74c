// The window on a real display (Xvfb, 1920 × 1080) at the font setting this run is given
// (QT_FONT_DPI, which scales the whole window): its frame stays within the screen's free
// area, and every label shows its whole text, reachable by scrolling where the screen is
// too small for the page.
#include "FlowsHarness.h"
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

            // Every part of the page can be scrolled into view.
            auto* area = window->findChild<QScrollArea*>();
            ASSERT_NE(area, nullptr);
            QWidget* page = window->page();
            EXPECT_EQ(area->viewport()->width() + area->horizontalScrollBar()->maximum(), page->width());
            EXPECT_EQ(area->viewport()->height() + area->verticalScrollBar()->maximum(), page->height());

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
        ASSERT_DOUBLE_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), std::atof(dpi) / 96.0);
        ASSERT_EQ(QGuiApplication::primaryScreen()->size() * QGuiApplication::primaryScreen()->devicePixelRatio(),
            QSize(1920, 1080));

        launch();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->window(), 10000));
        expectWindowFitsAndTextsAreWhole("just launched");
        convert(makeQuarterGIF((longChineseName(60) + QStringLiteral(".gif")).toStdString()));
        expectWindowFitsAndTextsAreWhole("after converting a picture with a long name");
    }

} // namespace
} // namespace zt3::testing
