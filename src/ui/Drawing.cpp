/*
 * Draws frames as whole-pixel bands and single-line text that is never clipped, and picks
 * focus-mark colours by WCAG contrast. drawCentredText measures with textBoxSize and passes the
 * corner to drawTextBox, so both use the same box. focusMarkColour rests on contrast, which rests
 * on luminance.
 */
#include "Drawing.h"

#include "Theme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace zt3 {

void strokeInsetFrame(QPainter& painter, const QRect& bounds, qreal inset, qreal lineWidth, const QColor& colour)
{
    const QRectF area(bounds);
    // With inset 1 and lineWidth 2, outer is 0 and inner is 2, so the band runs from the edge to 2
    // pixels in. The 0 floor keeps the stroke inside bounds.
    const qreal outer = std::max<qreal>(0, inset - lineWidth / 2);
    const qreal inner = inset + lineWidth / 2;
    const QRectF out = area.adjusted(outer, outer, -outer, -outer);
    const QRectF in = area.adjusted(inner, inner, -inner, -inner);
    if (out.isEmpty())
        return;
    // A line wider than half the area leaves nothing inside, so the whole outer rectangle is
    // filled.
    if (in.isEmpty()) {
        painter.fillRect(out, colour);
        return;
    }
    // The top and bottom bands span the full width, and the side bands only the inner height, so
    // no corner is painted twice.
    painter.fillRect(QRectF(out.left(), out.top(), out.width(), in.top() - out.top()), colour);
    painter.fillRect(QRectF(out.left(), in.bottom(), out.width(), out.bottom() - in.bottom()), colour);
    painter.fillRect(QRectF(out.left(), in.top(), in.left() - out.left(), in.height()), colour);
    painter.fillRect(QRectF(in.right(), in.top(), out.right() - in.right(), in.height()), colour);
}

namespace {
    // Relative luminance of an sRGB colour (WCAG 2).
    qreal luminance(const QColor& colour)
    {
        const auto linear = [](qreal c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
    }
}

qreal contrast(const QColor& a, const QColor& b)
{
    const qreal first = luminance(a);
    const qreal second = luminance(b);
    // The added 0.05 keeps the ratio finite for black: black on white gives 1.05 / 0.05 = 21.
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

QColor focusMarkColour(const QColor& ground)
{
    return contrast(Theme::foreground(), ground) >= 3 ? Theme::foreground() : Theme::background();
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
