#include "PlainTextLabel.h"

#include "texts/Texts.h"

#include <QAccessibleWidget>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace zt3 {

namespace {
    // How far ink reaches above and below the baseline, in whole pixels.
    struct InkRoom {
        qreal above;
        qreal below;
    };

    // Chinese glyphs and full-width brackets: the least room any line of this
    // workbench's texts keeps.
    InkRoom inkRoom(const QFontMetricsF& metrics, const QString& text)
    {
        QRectF ink = metrics.tightBoundingRect(inkReachSample());
        if (!text.isEmpty())
            ink |= metrics.tightBoundingRect(text);
        return { std::ceil(std::min(-ink.top(), metrics.ascent())),
            std::ceil(std::min(ink.bottom(), metrics.descent())) };
    }

    // Named by its text, like any label (QLabel reports each new text as a name change);
    // a status line is a status bar, which screen readers present when it changes. The
    // role is read when asked, since the interface may be made before the label is marked.
    class PlainTextLabelAccessible : public QAccessibleWidget {
    public:
        explicit PlainTextLabelAccessible(PlainTextLabel* label)
            : QAccessibleWidget(label, QAccessible::StaticText)
        {
        }

        QAccessible::Role role() const override
        {
            return label()->isStatusLine() ? QAccessible::StatusBar : QAccessible::StaticText;
        }

        QString text(QAccessible::Text kind) const override
        {
            if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
                return label()->text();
            return QAccessibleWidget::text(kind);
        }

    private:
        PlainTextLabel* label() const { return static_cast<PlainTextLabel*>(widget()); }
    };

    QAccessibleInterface* labelAccessibleFactory(const QString& className, QObject* object)
    {
        if (className == QLatin1String(PlainTextLabel::staticMetaObject.className()))
            if (auto* label = qobject_cast<PlainTextLabel*>(object))
                return new PlainTextLabelAccessible(label);
        return nullptr;
    }

    qreal pitch(const QFont& font, const QFontMetricsF& metrics)
    {
        return std::min(std::ceil(metrics.ascent() + metrics.descent()),
            std::ceil(QFontInfo(font).pixelSize() * PlainTextLabel::linePitch));
    }
}

PlainTextLabel::PlainTextLabel(const QString& text, QWidget* parent)
    : QLabel(parent)
{
    static const bool accessibleInstalled = (QAccessible::installFactory(labelAccessibleFactory), true);
    Q_UNUSED(accessibleInstalled);
    // File names and the gadget's texts pass through labels: never read them as markup.
    setTextFormat(Qt::PlainText);
    setText(text);
    setWordWrap(true);
    setTextInteractionFlags(Qt::NoTextInteraction);
}

void PlainTextLabel::setElidedInTheMiddle(bool elided)
{
    elided_ = elided;
    updateGeometry();
    update();
}

QString PlainTextLabel::lineText(qreal width) const
{
    QString lines = text();
    if (!elided_)
        return lines.replace(QLatin1Char('\n'), QChar::LineSeparator);
    lines.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QFontMetricsF(font()).elidedText(lines, Qt::ElideMiddle, std::max<qreal>(width, 1));
}

QString PlainTextLabel::shownText() const
{
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    return lineText(area.width());
}

qreal PlainTextLabel::layOut(qreal width, QPainter* painter, QPointF origin) const
{
    const QString lines = lineText(width);
    QTextLayout layout(lines, font());
    QTextOption option(alignment() & Qt::AlignHorizontal_Mask);
    option.setWrapMode(elided_ ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);

    const QFontMetricsF metrics(font());
    const qreal step = pitch(font(), metrics);
    layout.beginLayout();
    qreal baseline = 0;
    qreal below = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max<qreal>(width, 1));
        const InkRoom room = inkRoom(metrics, lines.mid(line.textStart(), line.textLength()));
        baseline = line.lineNumber() == 0 ? room.above : baseline + step;
        below = room.below;
        line.setPosition(QPointF(0, baseline - line.ascent()));
    }
    layout.endLayout();
    if (painter)
        layout.draw(painter, origin);
    return layout.lineCount() == 0 ? 0 : baseline + below;
}

int PlainTextLabel::heightForWidth(int width) const
{
    // Box layouts ask at the width of the whole cell; the label never grows past its
    // maximum width, so its lines are that long at most.
    width = std::min(width, maximumWidth());
    const QMargins margins = contentsMargins() + QMargins(margin(), margin(), margin(), margin());
    return static_cast<int>(std::ceil(layOut(width - margins.left() - margins.right()))) + margins.top() + margins.bottom();
}

QSize PlainTextLabel::sizeHint() const
{
    // QLabel's choice of width for a wrapping text, and the height of that many lines.
    const int width = QLabel::sizeHint().width();
    return { width, heightForWidth(width) };
}

QSize PlainTextLabel::minimumSizeHint() const
{
    // Any glyph may start a new line, so one glyph is as narrow as the label gets; its
    // height then follows from the width it is given.
    const QMargins margins = contentsMargins() + QMargins(margin(), margin(), margin(), margin());
    const int narrowest = fontMetrics().maxWidth() + margins.left() + margins.right();
    const InkRoom room = inkRoom(QFontMetricsF(font()), QString());
    const int oneLine = static_cast<int>(room.above + room.below) + margins.top() + margins.bottom();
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
    layOut(area.width(), &painter, QPointF(area.left(), std::round(top)));
}

} // namespace zt3
