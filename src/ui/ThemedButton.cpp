#include "ThemedButton.h"

#include "Drawing.h"
#include "Theme.h"

#include <QPainter>

#include <cmath>

namespace zt3 {

namespace {
    QFont titleFont() { return systemFont(14, QFont::Bold); }

    // Room on each side of the title so that it clears the frame and the focus mark.
    constexpr int titleMargin = 16;
}

ThemedButton::ThemedButton(const QString& title, QWidget* parent)
    : QPushButton(title, parent)
    , fillColor(Theme::background())
    , titleColor(Theme::foreground())
{
    setFont(titleFont());
}

QSize themedButtonSize(const QString& title)
{
    const QSizeF box = textBoxSize(title, titleFont());
    return { static_cast<int>(std::ceil(box.width())) + 2 * titleMargin,
        static_cast<int>(std::ceil(box.height())) + titleMargin };
}

void paintThemedButton(QPainter& painter, const QRect& bounds, const QString& title, const ButtonLook& look)
{
    const QColor ground = look.enabled ? look.fill : Theme::disabledFill();
    painter.fillRect(bounds, ground);
    strokeInsetFrame(painter, bounds, 1, look.down ? 4 : 2, Theme::foreground());
    painter.setRenderHint(QPainter::TextAntialiasing);
    drawCentredText(painter, bounds, title, titleFont(), look.enabled ? look.title : Theme::disabledText());
    if (look.focused)
        strokeInsetFrame(painter, bounds, 5, 2, focusMarkColour(ground));
}

QSize ThemedButton::sizeHint() const { return themedButtonSize(text()); }

QSize ThemedButton::minimumSizeHint() const { return sizeHint(); }

void ThemedButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintThemedButton(painter, rect(), text(), { fillColor, titleColor, isEnabled(), isDown(), hasFocus() });
}

} // namespace zt3
