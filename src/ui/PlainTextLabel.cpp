#include "PlainTextLabel.h"

#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace zt3 {

PlainTextLabel::PlainTextLabel(const QString& text, QWidget* parent)
    : QLabel(parent)
{
    // File names and the gadget's texts pass through labels: never read them as markup.
    setTextFormat(Qt::PlainText);
    setText(text);
    setWordWrap(true);
    setTextInteractionFlags(Qt::NoTextInteraction);
}

qreal PlainTextLabel::layOut(qreal width, QPainter* painter, QPointF origin) const
{
    QString lines = text();
    lines.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(lines, font());
    QTextOption option(alignment() & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max<qreal>(width, 1));
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    if (painter)
        layout.draw(painter, origin);
    return height;
}

int PlainTextLabel::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins() + QMargins(margin(), margin(), margin(), margin());
    return static_cast<int>(std::ceil(layOut(width - margins.left() - margins.right()))) + margins.top() + margins.bottom();
}

QSize PlainTextLabel::minimumSizeHint() const
{
    // Any glyph may start a new line, so one glyph is as narrow as the label gets; its
    // height then follows from the width it is given.
    const QMargins margins = contentsMargins() + QMargins(margin(), margin(), margin(), margin());
    const int narrowest = fontMetrics().maxWidth() + margins.left() + margins.right();
    const int oneLine = fontMetrics().height() + margins.top() + margins.bottom();
    return { narrowest, oneLine };
}

void PlainTextLabel::paintEvent(QPaintEvent*)
{
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const qreal height = layOut(area.width());
    qreal top = area.top();
    if (alignment() & Qt::AlignVCenter)
        top += (area.height() - height) / 2;
    else if (alignment() & Qt::AlignBottom)
        top += area.height() - height;
    layOut(area.width(), &painter, QPointF(area.left(), top));
}

} // namespace zt3
