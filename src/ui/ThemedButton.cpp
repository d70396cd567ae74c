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

QSize ThemedButton::sizeHint() const
{
    const QSizeF title = textBoxSize(text(), titleFont());
    return { static_cast<int>(std::ceil(title.width())) + 2 * titleMargin,
        static_cast<int>(std::ceil(title.height())) + titleMargin };
}

QSize ThemedButton::minimumSizeHint() const { return sizeHint(); }

void ThemedButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect bounds = rect();
    const QColor ground = isEnabled() ? fillColor : Theme::disabledFill();
    painter.fillRect(bounds, ground);
    strokeInsetFrame(painter, bounds, 1, isDown() ? 4 : 2, Theme::foreground());
    painter.setRenderHint(QPainter::TextAntialiasing);
    drawCentredText(painter, bounds, text(), titleFont(), isEnabled() ? titleColor : Theme::disabledText());
    if (hasFocus())
        strokeInsetFrame(painter, bounds, 5, 2, focusMarkColour(ground));
}

} // namespace zt3
