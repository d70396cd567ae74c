#include "ChoicePanel.h"

#include "Theme.h"
#include "ThemedButton.h"
#include "ThemedPopUpButton.h"

#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>

namespace zt3 {

namespace {
    // The panel is a list named like its pop-up, whose child it is for assistive tools
    // (a pop-up window is no child of the application's window list).
    class PanelAccessible : public QAccessibleWidget {
    public:
        explicit PanelAccessible(ChoicePanel* panel)
            : QAccessibleWidget(panel, QAccessible::List)
        {
        }

        QAccessibleInterface* parent() const override
        {
            if (auto* selector = panel()->selector())
                return QAccessible::queryAccessibleInterface(selector);
            return QAccessibleWidget::parent();
        }

        QString text(QAccessible::Text kind) const override
        {
            if (kind == QAccessible::Name)
                if (auto* owner = parent(); owner && owner->object() != nullptr)
                    return owner->text(QAccessible::Name);
            return QAccessibleWidget::text(kind);
        }

    private:
        ChoicePanel* panel() const { return static_cast<ChoicePanel*>(widget()); }
    };

    // One choice of the panel: a list item, selected and focused while highlighted. Its
    // press chooses it, as a click or Return does; set-focus only highlights it.
    class ChoiceAccessible : public QAccessibleWidget {
    public:
        explicit ChoiceAccessible(ThemedButton* row)
            : QAccessibleWidget(row, QAccessible::ListItem)
        {
        }

        QString text(QAccessible::Text kind) const override
        {
            if (kind == QAccessible::Name)
                return static_cast<ThemedButton*>(widget())->text();
            return QAccessibleWidget::text(kind);
        }

        QAccessible::State state() const override
        {
            QAccessible::State state = QAccessibleWidget::state();
            state.selectable = true;
            state.focusable = true;
            state.selected = panel()->highlighted() == index();
            state.focused = state.selected && panel()->isVisible();
            return state;
        }

        QStringList actionNames() const override { return { pressAction(), setFocusAction() }; }

        void doAction(const QString& name) override
        {
            if (name == pressAction())
                panel()->choose(index());
            else if (name == setFocusAction())
                panel()->setHighlighted(index());
        }

    private:
        ChoicePanel* panel() const { return static_cast<ChoicePanel*>(widget()->parentWidget()); }
        int index() const
        {
            const auto& rows = panel()->rows();
            return static_cast<int>(std::find(rows.begin(), rows.end(), widget()) - rows.begin());
        }
    };

    QAccessibleInterface* panelAccessibleFactory(const QString& className, QObject* object)
    {
        if (className == QLatin1String(ChoicePanel::staticMetaObject.className()))
            if (auto* panel = qobject_cast<ChoicePanel*>(object))
                return new PanelAccessible(panel);
        if (className == QLatin1String(ThemedButton::staticMetaObject.className()))
            if (auto* row = qobject_cast<ThemedButton*>(object))
                if (qobject_cast<ChoicePanel*>(row->parentWidget()))
                    return new ChoiceAccessible(row);
        return nullptr;
    }

    void notify(QObject* source, QAccessible::Event type)
    {
        QAccessibleEvent event(source, type);
        QAccessible::updateAccessibility(&event);
    }

    // The pop-up's expanded and collapsed states flip together.
    void notifyExpansion(QObject* selector)
    {
        if (!selector)
            return;
        QAccessible::State changed;
        changed.expanded = true;
        changed.collapsed = true;
        QAccessibleStateChangeEvent event(selector, changed);
        QAccessible::updateAccessibility(&event);
    }
}

ChoicePanel::ChoicePanel(ThemedPopUpButton* selector)
    : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
    , selector_(selector)
{
    static const bool accessibleInstalled = (QAccessible::installFactory(panelAccessibleFactory), true);
    Q_UNUSED(accessibleInstalled);
    setFocusPolicy(Qt::StrongFocus);
    setScreen(selector->screen());
    const int width = selector->width();
    for (int i = 0; i < selector->count(); ++i) {
        auto* row = new ThemedButton(selector->itemText(i), this);
        row->setFocusPolicy(Qt::NoFocus);
        row->setGeometry(0, rowHeight * i, width, rowHeight);
        connect(row, &QPushButton::clicked, this, [this, i] { choose(i); });
        rows_.push_back(row);
    }
    setFixedSize(width, rowHeight * selector->count());
    setHighlighted(selector->currentIndex());
    // Qt closes a pop-up window when another of our windows is activated or the user
    // clicks elsewhere; losing the keyboard to another application must close it too.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            hide();
    });
}

void ChoicePanel::open()
{
    if (!selector_)
        return;
    const QPoint topLeft = selector_->mapToGlobal(QPoint(0, 0));
    QRect frame(topLeft.x(), topLeft.y() + selector_->height() + gap, width(), height());
    // Only the bottom of the available area is respected: near it the panel opens above.
    if (QScreen* screen = selector_->screen(); screen && frame.bottom() > screen->availableGeometry().bottom())
        frame.moveTop(topLeft.y() - gap - height());
    setGeometry(frame);
    show();
    activateWindow();
    setFocus(Qt::PopupFocusReason);
    notifyExpansion(selector_);
    notify(this, QAccessible::PopupMenuStart);
    if (highlighted_ >= 0 && highlighted_ < static_cast<int>(rows_.size()))
        notify(rows_[highlighted_], QAccessible::Focus);
}

void ChoicePanel::setHighlighted(int index)
{
    const bool moved = index != highlighted_;
    highlighted_ = index;
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
        rows_[i]->fillColor = i == index ? Theme::accent() : Theme::background();
        rows_[i]->update();
    }
    // The keyboard stays on the panel; a screen reader follows the highlighted row.
    if (moved && isVisible() && index >= 0 && index < static_cast<int>(rows_.size()))
        notify(rows_[index], QAccessible::Focus);
}

void ChoicePanel::choose(int index)
{
    QPointer<ThemedPopUpButton> popUp = selector_;
    if (!popUp || index < 0 || index >= popUp->count())
        return;
    popUp->setCurrentIndex(index);
    popUp->update();
    dismiss();
    // The same signals as a choice from QComboBox's own list, sent for every choice.
    if (popUp)
        emit popUp->activated(index);
    if (popUp)
        emit popUp->textActivated(popUp->itemText(index));
}

void ChoicePanel::dismiss()
{
    hide();
    if (selector_) {
        selector_->activateWindow();
        selector_->setFocus(Qt::PopupFocusReason);
    }
}

void ChoicePanel::keyPressEvent(QKeyEvent* event)
{
    const int last = static_cast<int>(rows_.size()) - 1;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Space:
        choose(highlighted_);
        return;
    case Qt::Key_Escape:
        dismiss();
        return;
    case Qt::Key_Up:
        setHighlighted(std::max(highlighted_ - 1, 0));
        return;
    case Qt::Key_Down:
        setHighlighted(std::min(highlighted_ + 1, last));
        return;
    default:
        // Keypad Enter, Tab and letters neither choose nor close.
        event->accept();
    }
}

void ChoicePanel::mousePressEvent(QMouseEvent* event)
{
    // A press on the pop-up itself only closes the panel: it must not reach the pop-up
    // afterwards and open a new one.
    if (selector_ && !rect().contains(event->position().toPoint())
        && selector_->rect().contains(selector_->mapFromGlobal(event->globalPosition().toPoint())))
        setAttribute(Qt::WA_NoMouseReplay);
    QWidget::mousePressEvent(event);
}

void ChoicePanel::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    notify(this, QAccessible::PopupMenuEnd);
    notifyExpansion(selector_);
}

void ChoicePanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::background());
}

} // namespace zt3
