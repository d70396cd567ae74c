/*
 * Makes Qt message boxes look like the main window. dressLikeTheWindow gives a box the light
 * palette and the window's fonts, and widens its labels to a line width capped by the screen. It
 * also enlarges the details view and makes it reachable by keyboard, and restyles the details
 * button Qt creates. alertButton makes themed buttons to add to such boxes. dressLikeTheWindow
 * touches only the labels, details view and buttons the box already has, so it is called once
 * these are set.
 */
#include "AlertLook.h"

#include "Theme.h"
#include "ThemedButton.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QScreen>
#include <QTextEdit>

#include <algorithm>
#include <cmath>

namespace zt3 {

namespace {
    // The window's sizes: headings of 14, texts of 13, small print of 12.
    QFont messageFont() { return systemFont(14, QFont::DemiBold); }
    QFont textFont() { return systemFont(13, QFont::Normal); }
    QFont detailsFont() { return systemFont(12, QFont::Normal); }
    constexpr int alertButtonHeight = 40;

    // A line of alertLineCharacters Chinese characters, but never more than two thirds of
    // the screen the alert opens on, so that its icon, margins and frame still fit.
    int lineWidth(const QMessageBox& box)
    {
        // For example, 30 characters at a 13 px advance want 390 px.
        const int wanted = alertLineCharacters * QFontMetrics(textFont()).horizontalAdvance(QChar(0x4E2D));
        // The box opens on its parent's screen, or on the primary screen without a parent. With no
        // screen at all, the wanted width stands uncapped.
        const QScreen* screen = box.parentWidget() ? box.parentWidget()->screen() : QGuiApplication::primaryScreen();
        if (!screen)
            return wanted;
        // On an available width of 1200 px the cap is 800, so a wanted 390 px stays.
        return std::min(wanted, screen->availableGeometry().width() * 2 / 3);
    }

    // The details button is made by the message box itself: it is drawn as the window's
    // buttons are, and as high.
    class DetailsButtonStyle : public QProxyStyle {
    public:
        void drawControl(
            ControlElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const override
        {
            const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
            // Only push buttons are themed. Every other element, and an option that is not a
            // button option, goes to the proxied style.
            if (element != CE_PushButton || !button)
                return QProxyStyle::drawControl(element, option, painter, widget);
            // The enabled, pressed and focused states come from the option's flags, so the
            // painting follows each state change of the button.
            paintThemedButton(*painter, button->rect, button->text,
                { Theme::background(), Theme::foreground(), (button->state & State_Enabled) != 0,
                    (button->state & State_Sunken) != 0, (button->state & State_HasFocus) != 0 });
        }

        QSize sizeFromContents(
            ContentsType type, const QStyleOption* option, const QSize& size, const QWidget* widget) const override
        {
            const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
            if (type != CT_PushButton || !button)
                return QProxyStyle::sizeFromContents(type, option, size, widget);
            return themedButtonSize(button->text);
        }
    };

    void dressDetailsButton(QMessageBox& box)
    {
        for (auto* button : box.buttons()) {
            // Only ActionRole buttons that are not ThemedButtons are restyled. This reaches the
            // details button the box creates and skips buttons made by alertButton.
            if (box.buttonRole(button) != QMessageBox::ActionRole || qobject_cast<ThemedButton*>(button))
                continue;
            auto* style = new DetailsButtonStyle;
            // setStyle does not take ownership; parented to the button, the style is deleted with
            // it.
            style->setParent(button);
            button->setStyle(style);
            button->setFixedHeight(alertButtonHeight);
        }
    }

    // Qt's details are five lines high and out of the keyboard's reach.
    void makeDetailsReadable(QTextEdit& details, const QMessageBox& box)
    {
        details.setFont(detailsFont());
        details.setFocusPolicy(Qt::StrongFocus);
        details.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // The frame and the document margin count at both the top and the bottom, hence the
        // doubling. The real-valued margin is rounded up.
        const int margins = 2 * (details.frameWidth() + static_cast<int>(std::ceil(details.document()->documentMargin())));
        int height = alertDetailLines * QFontMetrics(detailsFont()).lineSpacing() + margins;
        if (const QScreen* screen = box.screen())
            height = std::min(height, screen->availableGeometry().height() / 2);
        details.setFixedHeight(height);
    }
}

QPushButton* alertButton(const QString& title)
{
    auto* result = new ThemedButton(title);
    result->setFixedHeight(alertButtonHeight);
    // The minimum width of 96 keeps a short title from making a narrow button.
    result->setMinimumWidth(96);
    return result;
}

void dressLikeTheWindow(QMessageBox& box, const QString& title)
{
    box.setWindowTitle(title);
    box.setPalette(lightPalette());
    box.setAutoFillBackground(true);
    box.setFont(textFont());
    const int width = lineWidth(box);
    // These are the object names of Qt's message and informative labels. When no child has such a
    // name, that label keeps its own font and width.
    if (auto* message = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        message->setFont(messageFont());
        message->setMinimumWidth(width);
    }
    if (auto* informative = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
        informative->setFont(textFont());
        informative->setMinimumWidth(width);
    }
    // A box has a details view only once detailed text is set; without one, this step is skipped.
    if (auto* details = box.findChild<QTextEdit*>())
        makeDetailsReadable(*details, box);
    dressDetailsButton(box);
}

} // namespace zt3
