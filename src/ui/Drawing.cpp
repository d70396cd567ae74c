#include "Drawing.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace zt3 {

void strokeInsetFrame(QPainter& painter, const QRect& bounds, qreal inset, qreal lineWidth, const QColor& colour)
{
    const QRectF area(bounds);
    const qreal outer = std::max<qreal>(0, inset - lineWidth / 2);
    const qreal inner = inset + lineWidth / 2;
    const QRectF out = area.adjusted(outer, outer, -outer, -outer);
    const QRectF in = area.adjusted(inner, inner, -inner, -inner);
    if (out.isEmpty())
        return;
    if (in.isEmpty()) {
        painter.fillRect(out, colour);
        return;
    }
    painter.fillRect(QRectF(out.left(), out.top(), out.width(), in.top() - out.top()), colour);
    painter.fillRect(QRectF(out.left(), in.bottom(), out.width(), out.bottom() - in.bottom()), colour);
    painter.fillRect(QRectF(out.left(), in.top(), in.left() - out.left(), in.height()), colour);
    painter.fillRect(QRectF(in.right(), in.top(), out.right() - in.right(), in.height()), colour);
}

QSizeF textBoxSize(const QString& text, const QFont& font)
{
    const QFontMetricsF metrics(font);
    return { metrics.horizontalAdvance(text), metrics.height() };
}

void drawTextBox(QPainter& painter, const QPointF& origin, const QString& text, const QFont& font, const QColor& colour)
{
    if (text.isEmpty())
        return;
    painter.save();
    painter.setFont(font);
    painter.setPen(colour);
    const QSizeF size = textBoxSize(text, font);
    painter.drawText(QRectF(origin, size), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, text);
    painter.restore();
}

void drawCentredText(QPainter& painter, const QRect& bounds, const QString& text, const QFont& font, const QColor& colour)
{
    const QSizeF size = textBoxSize(text, font);
    const QPointF origin(bounds.left() + (bounds.width() - size.width()) * 0.5,
        bounds.top() + (bounds.height() - size.height()) * 0.5);
    drawTextBox(painter, origin, text, font, colour);
}

} // namespace zt3
