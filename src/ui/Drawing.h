#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRect>
#include <QSizeF>
#include <QString>

class QPainter;

namespace zt3 {

// Strokes the outline of `bounds` inset by `inset` with a line `lineWidth` wide, centred
// on the outline as a vector stroke is, but clipped to `bounds` and painted as whole
// pixel bands so that a 2-point frame is exactly the outer two pixels.
void strokeInsetFrame(QPainter& painter, const QRect& bounds, qreal inset, qreal lineWidth, const QColor& colour);

// The WCAG 2 contrast ratio of two opaque colours, 1 to 21.
qreal contrast(const QColor& a, const QColor& b);

// The colour of a focus mark drawn on `ground`: ink, or paper where ink would not stand
// out from it (less than 3:1 contrast, as on the blue burn button).
QColor focusMarkColour(const QColor& ground);

// The size of the text's box in `font`: its advance width and the font's line height.
QSizeF textBoxSize(const QString& text, const QFont& font);

// Draws `text` on one line with its box's top-left corner at `origin`; never clipped,
// wrapped or elided.
void drawTextBox(QPainter& painter, const QPointF& origin, const QString& text, const QFont& font, const QColor& colour);

// Draws `text` with its box centred on `bounds`.
void drawCentredText(QPainter& painter, const QRect& bounds, const QString& text, const QFont& font, const QColor& colour);

} // namespace zt3
