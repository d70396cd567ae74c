#include "Factories.h"

#include "Drawing.h"
#include "PlainTextLabel.h"
#include "Theme.h"
#include "ThemedButton.h"
#include "texts/Texts.h"

#include <QAccessibleWidget>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace zt3 {

namespace {
    // A section: paper with a sharp 2-point ink frame. It shows no title of its own; the
    // heading is an ordinary label made when the box is built.
    class SectionBox : public QFrame {
    public:
        using QFrame::QFrame;

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            painter.fillRect(rect(), Theme::background());
            strokeInsetFrame(painter, rect(), 1, 2, Theme::foreground());
        }
    };

    // Screen readers take a plain frame for a window frame. A section is a grouping named
    // by its title; a rule is a separator.
    QAccessibleInterface* frameAccessibleFactory(const QString& className, QObject* object)
    {
        if (className != QLatin1String("QFrame"))
            return nullptr;
        if (auto* box = dynamic_cast<SectionBox*>(object))
            return new QAccessibleWidget(box, QAccessible::Grouping);
        auto* frame = qobject_cast<QFrame*>(object);
        if (frame && (frame->frameShape() == QFrame::HLine || frame->frameShape() == QFrame::VLine))
            return new QAccessibleWidget(frame, QAccessible::Separator);
        return nullptr;
    }

    constexpr int headingSpacing = 12;
}

QLabel* label(const QString& text, qreal size, QFont::Weight weight, const QColor& color)
{
    auto* result = new PlainTextLabel(text);
    result->setFont(systemFont(size, weight));
    QPalette palette = result->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    result->setPalette(palette);
    return result;
}

QPushButton* button(const QString& title, QObject* target, std::function<void(QObject* sender)> action)
{
    auto* result = new ThemedButton(title);
    result->setFixedHeight(40);
    result->setMinimumWidth(title.contains(choosingWord()) ? 190 : 136);
    // Reached with Tab but not focused by a click, so the focus mark does not linger on
    // every button the mouse has pressed.
    result->setFocusPolicy(Qt::TabFocus);
    QObject::connect(result, &QPushButton::clicked, target, [result, action = std::move(action)] { action(result); });
    return result;
}

QFrame* makeBox(const QString& title, QWidget* content)
{
    static const bool accessibleInstalled = (QAccessible::installFactory(frameAccessibleFactory), true);
    Q_UNUSED(accessibleInstalled);
    auto* box = new SectionBox;
    // Kept for assistive tools only; what the box shows is the heading label below.
    box->setAccessibleName(title);
    auto* stack = new QVBoxLayout(box);
    stack->setContentsMargins(boxContentInset, boxContentInset, boxContentInset, boxContentInset);
    stack->setSpacing(headingSpacing);
    stack->addWidget(label(title, 12, QFont::Bold, Theme::foreground()));
    stack->addWidget(content);
    return box;
}

} // namespace zt3
