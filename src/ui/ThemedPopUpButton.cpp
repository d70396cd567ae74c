#include "ThemedPopUpButton.h"

#include "Drawing.h"
#include "ChoicePanel.h"
#include "Theme.h"

#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace zt3 {

namespace {
    constexpr int stripWidth = 36;
    constexpr int titleLeft = 12;
    constexpr int preferredHeight = 38;
    constexpr int focusInset = 5;

    QFont titleFont() { return systemFont(13, QFont::DemiBold); }

    bool opensChoices(int key)
    {
        return key == Qt::Key_Return || key == Qt::Key_Space || key == Qt::Key_Down || key == Qt::Key_Up;
    }

    // What assistive tools see: a combo box named by its accessible name, its choice as
    // value, whose press (and show-menu) action opens the choice panel, offered only while
    // the pop-up is enabled. While the panel shows, it is the one child: a list of the
    // choices.
    //
    // Screen readers over AT-SPI read a closed combo box's choice from its text or its
    // value, so the choice is offered as both: read-only text, and the item's index among
    // the items as value.
    class PopUpAccessible : public QAccessibleWidget,
                            public QAccessibleTextInterface,
                            public QAccessibleValueInterface {
    public:
        explicit PopUpAccessible(ThemedPopUpButton* popUp)
            : QAccessibleWidget(popUp, QAccessible::ComboBox)
        {
        }

        void* interface_cast(QAccessible::InterfaceType type) override
        {
            if (type == QAccessible::TextInterface)
                return static_cast<QAccessibleTextInterface*>(this);
            if (type == QAccessible::ValueInterface)
                return static_cast<QAccessibleValueInterface*>(this);
            return QAccessibleWidget::interface_cast(type);
        }

        // The choice as read-only text.
        QString text(int start, int end) const override { return popUp()->currentText().mid(start, end - start); }
        int characterCount() const override { return int(popUp()->currentText().size()); }
        void selection(int, int* start, int* end) const override { *start = *end = 0; }
        int selectionCount() const override { return 0; }
        void addSelection(int, int) override { }
        void removeSelection(int) override { }
        void setSelection(int, int, int) override { }
        int cursorPosition() const override { return 0; }
        void setCursorPosition(int) override { }
        QRect characterRect(int) const override { return {}; }
        int offsetAtPoint(const QPoint&) const override { return -1; }
        void scrollToSubstring(int, int) override { }
        QString attributes(int, int* start, int* end) const override
        {
            *start = 0;
            *end = characterCount();
            return {};
        }

        // The choice's index as value; it is changed through the panel only.
        QVariant currentValue() const override { return popUp()->currentIndex(); }
        void setCurrentValue(const QVariant&) override { }
        QVariant maximumValue() const override { return std::max(0, popUp()->count() - 1); }
        QVariant minimumValue() const override { return 0; }
        QVariant minimumStepSize() const override { return 1; }

        QString text(QAccessible::Text kind) const override
        {
            if (kind == QAccessible::Value)
                return popUp()->currentText();
            return QAccessibleWidget::text(kind);
        }

        QAccessible::State state() const override
        {
            QAccessible::State state = QAccessibleWidget::state();
            state.hasPopup = true;
            state.expanded = openPanel() != nullptr;
            state.collapsed = !state.expanded;
            return state;
        }

        int childCount() const override { return openPanel() ? 1 : 0; }

        QAccessibleInterface* child(int index) const override
        {
            auto* panel = openPanel();
            return index == 0 && panel ? QAccessible::queryAccessibleInterface(panel) : nullptr;
        }

        int indexOfChild(const QAccessibleInterface* child) const override
        {
            auto* panel = openPanel();
            return panel && child && child->object() == panel ? 0 : -1;
        }

        QStringList actionNames() const override
        {
            QStringList names = QAccessibleWidget::actionNames();
            if (popUp()->isEnabled())
                names << pressAction() << showMenuAction();
            return names;
        }

        void doAction(const QString& name) override
        {
            if (name == pressAction() || name == showMenuAction())
                popUp()->accessibilityPerformPress();
            else
                QAccessibleWidget::doAction(name);
        }

    private:
        ThemedPopUpButton* popUp() const { return static_cast<ThemedPopUpButton*>(widget()); }
        ChoicePanel* openPanel() const
        {
            const auto& panel = popUp()->choices;
            return panel && panel->isVisible() ? panel.get() : nullptr;
        }
    };

    QAccessibleInterface* popUpAccessibleFactory(const QString& className, QObject* object)
    {
        if (className == QLatin1String(ThemedPopUpButton::staticMetaObject.className()))
            if (auto* popUp = qobject_cast<ThemedPopUpButton*>(object))
                return new PopUpAccessible(popUp);
        return nullptr;
    }
}

void ThemedPopUpButton::DeleteLater::operator()(ChoicePanel* panel) const
{
    panel->hide();
    panel->deleteLater();
}

ThemedPopUpButton::ThemedPopUpButton(QWidget* parent)
    : QComboBox(parent)
{
    static const bool accessibleInstalled = (QAccessible::installFactory(popUpAccessibleFactory), true);
    Q_UNUSED(accessibleInstalled);
    setFont(titleFont());
}

ThemedPopUpButton::~ThemedPopUpButton() = default;

void ThemedPopUpButton::showChoices()
{
    if (!isEnabled() || !isVisible() || count() == 0)
        return;
    if (choices && choices->isVisible()) {
        choices->dismiss();
        return;
    }
    choices.reset(new ChoicePanel(this));
    choices->open();
}

void ThemedPopUpButton::showPopup() { showChoices(); }

void ThemedPopUpButton::hidePopup()
{
    if (choices && choices->isVisible())
        choices->dismiss();
}

bool ThemedPopUpButton::accessibilityPerformPress()
{
    if (!isEnabled())
        return false;
    showChoices();
    return true;
}

QSize ThemedPopUpButton::sizeHint() const
{
    qreal widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, textBoxSize(itemText(i), titleFont()).width());
    return { static_cast<int>(std::ceil(widest)) + 2 * titleLeft + stripWidth, preferredHeight };
}

QSize ThemedPopUpButton::minimumSizeHint() const { return { titleLeft + stripWidth, preferredHeight }; }

bool ThemedPopUpButton::event(QEvent* event)
{
    // The pop-up handles its opening keys itself, before any window-wide shortcut
    // (the default button's Return) can take them.
    if (event->type() == QEvent::ShortcutOverride && isEnabled()
        && opensChoices(static_cast<QKeyEvent*>(event)->key())) {
        event->accept();
        return true;
    }
    return QComboBox::event(event);
}

void ThemedPopUpButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect bounds = rect();
    const qreal width = bounds.width();
    const qreal height = bounds.height();
    const qreal stripLeft = width - stripWidth;

    // Disabled, like the buttons: paper without the yellow, grey lines and title.
    const QColor& lines = isEnabled() ? Theme::foreground() : Theme::disabledEdge();
    painter.fillRect(bounds, Theme::background());
    if (isEnabled())
        painter.fillRect(QRectF(stripLeft, 0, stripWidth, height), Theme::accent());
    const qreal frame = hasFocus() ? 3 : 2;
    strokeInsetFrame(painter, bounds, frame / 2, frame, lines);
    // One point more of frame is hard to see: the focus also draws the buttons' inner
    // mark around the title, clear of the strip.
    if (hasFocus())
        strokeInsetFrame(painter, QRect(0, 0, static_cast<int>(stripLeft) - 1, bounds.height()), focusInset, 2,
            Theme::foreground());
    // The divider is a 2-point line centred on the strip's left edge.
    painter.fillRect(QRectF(stripLeft - 1, 0, 2, height), lines);

    painter.setRenderHint(QPainter::TextAntialiasing);
    const QString title = currentIndex() >= 0 ? itemText(currentIndex()) : QString();
    const QFont font = titleFont();
    const QSizeF titleSize = textBoxSize(title, font);
    drawTextBox(painter, QPointF(titleLeft, (height - titleSize.height()) * 0.5), title, font,
        isEnabled() ? Theme::foreground() : Theme::disabledText());

    const qreal midY = height / 2;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(lines);
    painter.drawPolygon(QPolygonF({ QPointF(width - 24, midY - 3), QPointF(width - 12, midY - 3), QPointF(width - 18, midY + 4) }));
}

void ThemedPopUpButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    showChoices();
}

// QComboBox opens its list on release where touch sets the focus; the press already did.
void ThemedPopUpButton::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

void ThemedPopUpButton::keyPressEvent(QKeyEvent* event)
{
    if (opensChoices(event->key())) {
        event->accept();
        showChoices();
        return;
    }
    // Not QComboBox's handling: arrows, Home/End, Page keys and typed letters would change
    // the selection without the panel.
    QWidget::keyPressEvent(event);
}

void ThemedPopUpButton::wheelEvent(QWheelEvent* event) { event->ignore(); }

void ThemedPopUpButton::inputMethodEvent(QInputMethodEvent* event) { event->ignore(); }

} // namespace zt3
