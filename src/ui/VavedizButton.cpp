/*
 * Draws a push button in the workbench palette: a flat ground, an ink frame, a centred bold title
 * and, while focused, an inner focus mark. The size hint is taken from the title's text box plus
 * fixed margins. The minimum hint equals the size hint, so layouts never squeeze the title.
 */
#include "VavedizButton.h"

#include "Drawing.h"
#include "Vavediz.h"

#include <QPainter>

#include <cmath>

namespace zt3 {

namespace {
    QFont titleFont() { return systemFont(14, QFont::Bold); }

    // Room on each side of the title so that it clears the frame and the focus mark.
    constexpr int titleMargin = 16;
}

VavedizButton::VavedizButton(const QString& title, QWidget* parent)
    : QPushButton(title, parent)
    , fillColor(Vavediz::paper())
    , titleColor(Vavediz::ink())
{
    setFont(titleFont());
}

QSize VavedizButton::sizeHint() const
{
    const QSizeF title = textBoxSize(text(), titleFont());
    return { static_cast<int>(std::ceil(title.width())) + 2 * titleMargin,
        static_cast<int>(std::ceil(title.height())) + titleMargin };
}

QSize VavedizButton::minimumSizeHint() const { return sizeHint(); }

void VavedizButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect bounds = rect();
    // Disabling replaces the chosen fill, and the focus mark's colour is derived from this same
    // ground.
    const QColor ground = isEnabled() ? fillColor : Vavediz::disabledFill();
    painter.fillRect(bounds, ground);
    // The frame's last size argument grows from 2 to 4 while the button is held down, which is the
    // only pressed look.
    strokeInsetFrame(painter, bounds, 1, isDown() ? 4 : 2, Vavediz::ink());
    painter.setRenderHint(QPainter::TextAntialiasing);
    drawCentredText(painter, bounds, text(), titleFont(), isEnabled() ? titleColor : Vavediz::darkGray());
    if (hasFocus())
        strokeInsetFrame(painter, bounds, 5, 2, focusMarkColour(ground));
}

} // namespace zt3
