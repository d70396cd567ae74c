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

QSize themedButtonSize(const QString& title, bool checkable)
{
    const QSizeF box = textBoxSize(title, titleFont());
    // A toggle keeps room for its check mark, so that turning it on does not widen it.
    const qreal check = checkable ? checkSize + checkGap : 0;
    return { static_cast<int>(std::ceil(box.width() + check)) + 2 * titleMargin,
        static_cast<int>(std::ceil(box.height())) + titleMargin };
}

void paintThemedButton(QPainter& painter, const QRect& bounds, const QString& text, const ButtonLook& look)
{
    // Disabled, the button keeps the paper and loses its ink: a grey frame and title that
    // still read, but plainly not the ink of a button that works. A toggle that is on is
    // inked in, its fill and title trading places, with a check mark before the title.
    QColor ground = look.enabled ? look.fill : Theme::background();
    QColor title = look.enabled ? look.title : Theme::disabledText();
    if (look.on && look.enabled)
        std::swap(ground, title);
    painter.fillRect(bounds, ground);
    strokeInsetFrame(painter, bounds, 1, look.down ? 4 : 2, look.enabled ? Theme::foreground() : Theme::disabledEdge());
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (look.on) {
        const QSizeF size = textBoxSize(text, titleFont());
        const qreal left = bounds.left() + (bounds.width() - (checkSize + checkGap + size.width())) * 0.5;
        const qreal top = bounds.top();
        drawCheckMark(painter, QPointF(left, top + (bounds.height() - checkSize) * 0.5), title);
        drawTextBox(painter, QPointF(left + checkSize + checkGap, top + (bounds.height() - size.height()) * 0.5), text,
            titleFont(), title);
    } else {
        drawCentredText(painter, bounds, text, titleFont(), title);
    }
    if (look.focused)
        strokeInsetFrame(painter, bounds, 5, 2, focusMarkColour(ground));
}

QSize ThemedButton::sizeHint() const { return themedButtonSize(text(), isCheckable()); }

QSize ThemedButton::minimumSizeHint() const { return sizeHint(); }

void ThemedButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintThemedButton(painter, rect(), text(),
        { fillColor, titleColor, isEnabled(), isDown(), hasFocus(), isCheckable() && isChecked() });
}

} // namespace zt3
