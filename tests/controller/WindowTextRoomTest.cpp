// Every text of the fixed-size window shows whole in each state a user meets: just
// launched, after converting a picture with a long Chinese name, during a burn and
// after a failed one. A note kept to its room may cut its text; it then gives the whole
// text as its tool tip and its accessible description.
#include "FlowsHarness.h"
#include "WindowControls.h"
#include "WindowLayoutSupport.h"

#include "ui/PlainTextLabel.h"
#include "ui/PreviewImageView.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QHelpEvent>
#include <QToolTip>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QTest>

namespace zt3::testing {
namespace {

    class WindowTextRoom : public FlowTest {
    protected:
        static QString describe(QWidget* widget)
        {
            if (auto* label = qobject_cast<QLabel*>(widget))
                return QStringLiteral("label \"%1\"").arg(label->text());
            if (auto* button = qobject_cast<QAbstractButton*>(widget))
                return QStringLiteral("button \"%1\"").arg(button->text());
            return QString::fromLatin1(widget->metaObject()->className());
        }

        static void expectCutTextWholeElsewhere(QLabel* label)
        {
            auto* plain = qobject_cast<PlainTextLabel*>(label);
            if (!plain || !plain->isCut())
                return;
            ++cutLabels;
            EXPECT_EQ(QAccessible::queryAccessibleInterface(plain)->text(QAccessible::Description), plain->text())
                << describe(plain).toStdString();
            QToolTip::hideText();
            QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), plain->mapToGlobal(QPoint(2, 2)));
            QApplication::sendEvent(plain, &help);
            EXPECT_TRUE(QToolTip::isVisible() && QToolTip::text() == plain->text()) << describe(plain).toStdString();
            QToolTip::hideText();
        }

        static inline int cutLabels = 0;

        void expectEveryTextWhole(const char* state)
        {
            SCOPED_TRACE(state);
            settleLayout();
            auto* window = controller->window();
            std::vector<std::pair<QWidget*, QRect>> shown;
            for (auto* widget : window->findChildren<QWidget*>()) {
                if (!widget->isVisibleTo(window))
                    continue;
                // Nothing reaches out of its container, where it would be cut off.
                EXPECT_TRUE(QRect(QPoint(0, 0), widget->parentWidget()->size()).contains(widget->geometry()))
                    << describe(widget).toStdString();
                auto* label = qobject_cast<QLabel*>(widget);
                if (label) {
                    EXPECT_GE(label->height(), label->heightForWidth(label->width())) << describe(label).toStdString();
                    expectCutTextWholeElsewhere(label);
                }
                if (label || qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget)
                    || qobject_cast<QProgressBar*>(widget) || qobject_cast<PreviewImageView*>(widget))
                    shown.emplace_back(widget, QRect(widget->mapTo(window, QPoint(0, 0)), widget->size()));
            }
            ASSERT_GE(shown.size(), 20u);
            for (std::size_t i = 0; i < shown.size(); ++i) {
                EXPECT_GE(740 - 18, shown[i].second.bottom() + 1) << describe(shown[i].first).toStdString();
                for (std::size_t j = i + 1; j < shown.size(); ++j)
                    EXPECT_FALSE(shown[i].second.intersects(shown[j].second))
                        << describe(shown[i].first).toStdString() << " overlaps "
                        << describe(shown[j].first).toStdString();
            }
        }
    };

    TEST_F(WindowTextRoom, EveryLabelShowsItsWholeTextInEveryStateOrCutsItWithTheWholeTextBeside)
    {
        cutLabels = 0;
        launch();
        ASSERT_TRUE(
            waitFor([this] { return controller->window()->deviceStatus() == QStringLiteral("● 设备未连接"); }));
        expectEveryTextWhole("launched without a gadget");

        // The gadget is found by the presence watch and will fail its write at 40 %.
        plug({ QStringLiteral("--fail-at-percent"), QStringLiteral("40"), QStringLiteral("--page-delay-ms"),
            QStringLiteral("2") });
        ASSERT_TRUE(waitFor([this] { return controller->state().device.has_value(); }, 20000));
        const auto name = longChineseName(60);
        convert(makeQuarterGIF((name + QStringLiteral(".gif")).toStdString()));
        ASSERT_TRUE(controller->window()->materialText().startsWith(QChar(0x2068) + name));
        expectEveryTextWhole("after a conversion with a 60-character Chinese name");
        EXPECT_GE(cutLabels, 1) << "the long name is cut in its room";
        // The name, the source line and the output line: three lines of text at least.
        EXPECT_GE(controller->window()->control(Control::material)->height(),
            3 * QFontMetrics(controller->window()->control(Control::material)->font()).ascent());

        controller->burn();
        ASSERT_TRUE(QTest::qWaitFor([this] { return controller->window()->progress() > 5; }, 60000));
        expectEveryTextWhole("during a burn");

        ASSERT_TRUE(waitUntilIdle());
        ASSERT_EQ(controller->window()->phase(), QStringLiteral("主板停止响应（40%）"));
        expectEveryTextWhole("after a failed burn");
    }

} // namespace
} // namespace zt3::testing
