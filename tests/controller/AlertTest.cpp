#include "controller/Alert.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace zt3::testing {
namespace {

    struct Shown {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString text;
        QString informativeText;
        QStringList buttons;
        QString defaultButton;
        std::vector<Qt::TextFormat> labelFormats;
    };

    // Presents `alert` for real, reads the message box while it is open and presses the
    // button titled `press`.
    std::pair<int, Shown> presentAndPress(const Alert& alert, const QString& press)
    {
        Shown shown;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            shown.icon = box->icon();
            shown.text = box->text();
            shown.informativeText = box->informativeText();
            for (auto* button : box->buttons())
                shown.buttons.append(button->text());
            shown.defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
            for (auto* label : box->findChildren<QLabel*>())
                if (!label->text().isEmpty())
                    shown.labelFormats.push_back(label->textFormat());
            for (auto* button : box->buttons())
                if (button->text() == press)
                    button->click();
        });
        const int answer = presentAlertModally(nullptr, alert);
        return { answer, shown };
    }

    TEST(Alert, ShowsStyleTextsAndButtonsAndAnswersWithTheButtonPressed)
    {
        const struct {
            AlertStyle style;
            QMessageBox::Icon icon;
        } styles[] = {
            { AlertStyle::warning, QMessageBox::Warning },
            { AlertStyle::informational, QMessageBox::Information },
            { AlertStyle::critical, QMessageBox::Critical },
        };
        for (const auto& row : styles) {
            const Alert alert { row.style, QStringLiteral("确认烧写离线动画"), QStringLiteral("<b>port</b> busy"),
                { QStringLiteral("继续"), QStringLiteral("取消") } };
            const auto [answer, shown] = presentAndPress(alert, QStringLiteral("取消"));
            EXPECT_EQ(shown.icon, row.icon);
            EXPECT_EQ(shown.text, alert.message);
            EXPECT_EQ(shown.informativeText, alert.informativeText);
            EXPECT_EQ(shown.buttons.size(), 2);
            EXPECT_TRUE(shown.buttons.contains(QStringLiteral("继续")));
            EXPECT_TRUE(shown.buttons.contains(QStringLiteral("取消")));
            EXPECT_EQ(shown.defaultButton, QStringLiteral("继续"));
            // Device and file texts reach alerts too: never read as markup.
            ASSERT_FALSE(shown.labelFormats.empty());
            for (const auto format : shown.labelFormats)
                EXPECT_EQ(format, Qt::PlainText);
            EXPECT_EQ(answer, 1);
        }
    }

} // namespace
} // namespace zt3::testing
