#include "PlainTextLabel.h"

#include "texts/Texts.h"

#include <QAccessibleWidget>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QHelpEvent>
#include <QTextLayout>
#include <QToolTip>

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
            if (kind == QAccessible::Description && widget()->accessibleDescription().isEmpty() && label()->isCut())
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

    QTextOption lineOption(Qt::Alignment alignment, bool wrapped)
    {
        QTextOption option(alignment & Qt::AlignHorizontal_Mask);
        option.setWrapMode(wrapped ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
        return option;
    }

    int wrappedLineCount(const QString& text, const QFont& font, qreal width)
    {
        QTextLayout layout(text, font);
        layout.setTextOption(lineOption(Qt::AlignLeft, true));
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
            line.setLineWidth(std::max<qreal>(width, 1));
        layout.endLayout();
        return layout.lineCount();
    }

    QString withLineSeparators(QString text) { return text.replace(QLatin1Char('\n'), QChar::LineSeparator); }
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

void PlainTextLabel::setLineRoom(int lines)
{
    lineRoom_ = std::max(0, lines);
    updateGeometry();
    update();
}

QString PlainTextLabel::lineText(qreal width) const
{
    if (!elided_)
        return linesInRoom(width);
    QString lines = text();
    lines.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QFontMetricsF(font()).elidedText(lines, Qt::ElideMiddle, std::max<qreal>(width, 1));
}

QString PlainTextLabel::linesInRoom(qreal width) const
{
    const QString whole = withLineSeparators(text());
    if (lineRoom_ == 0 || wrappedLineCount(whole, font(), width) <= lineRoom_)
        return whole;
    // A paragraph to a line keeps the beginning and the end of each, a file name's
    // extension among them; the first paragraphs are the ones kept.
    const QFontMetricsF metrics(font());
    const QStringList paragraphs = text().split(QLatin1Char('\n'));
    QStringList shown;
    for (qsizetype i = 0; i < paragraphs.size() && shown.size() < lineRoom_; ++i)
        shown.append(metrics.elidedText(paragraphs[i], Qt::ElideMiddle, std::max<qreal>(width, 1)));
    if (paragraphs.size() > lineRoom_) {
        const QString ellipsis(QChar(0x2026));
        QString& last = shown.last();
        last = metrics.elidedText(
            paragraphs[lineRoom_ - 1], Qt::ElideRight, std::max<qreal>(width - metrics.horizontalAdvance(ellipsis), 1));
        if (!last.endsWith(ellipsis))
            last += ellipsis;
    }
    return shown.join(QChar::LineSeparator);
}

QString PlainTextLabel::shownText() const
{
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    return lineText(area.width());
}

bool PlainTextLabel::isCut() const
{
    QString whole = text();
    if (elided_)
        whole.replace(QLatin1Char('\n'), QLatin1Char(' '));
    else
        whole = withLineSeparators(whole);
    return shownText() != whole;
}

qreal PlainTextLabel::roomHeight() const
{
    const QFontMetricsF metrics(font());
    const InkRoom room = inkRoom(metrics, QString());
    return room.above + (lineRoom_ - 1) * pitch(font(), metrics) + room.below;
}

qreal PlainTextLabel::layOut(qreal width, QPainter* painter, QPointF origin) const
{
    const QString lines = lineText(width);
    QTextLayout layout(lines, font());
    // A text cut to its room is already one line to a paragraph.
    layout.setTextOption(lineOption(alignment(), !elided_ && lines == withLineSeparators(text())));

    const QFontMetricsF metrics(font());
    const qreal step = pitch(font(), metrics);
    layout.beginLayout();
    qreal baseline = 0;
    qreal below = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max<qreal>(width, 1));
        // In a fixed room every text stands on the same baselines.
        const InkRoom room
            = inkRoom(metrics, lineRoom_ > 0 ? QString() : lines.mid(line.textStart(), line.textLength()));
        baseline = line.lineNumber() == 0 ? room.above : baseline + step;
        below = room.below;
        line.setPosition(QPointF(0, baseline - line.ascent()));
    }
    layout.endLayout();
    if (painter)
        layout.draw(painter, origin);
    if (lineRoom_ > 0)
        return roomHeight();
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
    const qreal lines = lineRoom_ > 0 ? roomHeight() : room.above + room.below;
    return { narrowest, static_cast<int>(std::ceil(lines)) + margins.top() + margins.bottom() };
}

bool PlainTextLabel::event(QEvent* event)
{
    // A label with a tool tip of its own keeps it.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty() && isCut()) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
        return true;
    }
    return QLabel::event(event);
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
