#include "ThemedButton.h"

#include "Drawing.h"
#include "Theme.h"

#include <QPainter>

#include <cmath>
#include <utility>

namespace zt3 {

namespace {
    QFont titleFont() { return systemFont(14, QFont::Bold); }

    // Room on each side of the title so that it clears the frame and the focus mark.
    constexpr int titleMargin = 16;
    // The check mark of a toggle that is on, and the space between it and the title.
    constexpr qreal checkSize = 10;
    constexpr qreal checkGap = 5;

    void drawCheckMark(QPainter& painter, const QPointF& topLeft, const QColor& colour)
    {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(colour, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter.drawPolyline(QPolygonF({ topLeft + QPointF(1, 5), topLeft + QPointF(4, 8.5), topLeft + QPointF(9.5, 1.5) }));
        painter.restore();
    }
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
    // A toggle keeps room for its check mark, so that turning it on does not widen it.
    const qreal check = isCheckable() ? checkSize + checkGap : 0;
    return { static_cast<int>(std::ceil(title.width() + check)) + 2 * titleMargin,
        static_cast<int>(std::ceil(title.height())) + titleMargin };
}

QSize ThemedButton::minimumSizeHint() const { return sizeHint(); }

void ThemedButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect bounds = rect();
    const bool on = isCheckable() && isChecked();
    // Disabled, the button keeps the paper and loses its ink: a grey frame and title that
    // still read, but plainly not the ink of a button that works. A toggle that is on is
    // inked in, its fill and title trading places, with a check mark before the title.
    QColor ground = isEnabled() ? fillColor : Theme::background();
    QColor title = isEnabled() ? titleColor : Theme::disabledText();
    if (on && isEnabled())
        std::swap(ground, title);
    painter.fillRect(bounds, ground);
    strokeInsetFrame(painter, bounds, 1, isDown() ? 4 : 2, isEnabled() ? Theme::foreground() : Theme::disabledEdge());
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (on) {
        const QSizeF size = textBoxSize(text(), titleFont());
        const qreal left = (bounds.width() - (checkSize + checkGap + size.width())) * 0.5;
        drawCheckMark(painter, QPointF(left, (bounds.height() - checkSize) * 0.5), title);
        drawTextBox(painter, QPointF(left + checkSize + checkGap, (bounds.height() - size.height()) * 0.5), text(),
            titleFont(), title);
    } else {
        drawCentredText(painter, bounds, text(), titleFont(), title);
    }
    if (hasFocus())
        strokeInsetFrame(painter, bounds, 5, 2, focusMarkColour(ground));
}

} // namespace zt3
