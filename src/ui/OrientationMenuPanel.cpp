#include "OrientationMenuPanel.h"

#include "Vavediz.h"
#include "VavedizButton.h"
#include "VavedizPopUpButton.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace zt3 {

OrientationMenuPanel::OrientationMenuPanel(VavedizPopUpButton* selector)
    : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
    , selector_(selector)
{
    setFocusPolicy(Qt::StrongFocus);
    setScreen(selector->screen());
    const int width = selector->width();
    for (int i = 0; i < selector->count(); ++i) {
        auto* row = new VavedizButton(selector->itemText(i), this);
        row->setFocusPolicy(Qt::NoFocus);
        row->setAccessibleName(selector->itemText(i));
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

void OrientationMenuPanel::open()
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
}

void OrientationMenuPanel::setHighlighted(int index)
{
    highlighted_ = index;
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
        rows_[i]->fillColor = i == index ? Vavediz::yellow() : Vavediz::paper();
        rows_[i]->update();
    }
}

void OrientationMenuPanel::choose(int index)
{
    QPointer<VavedizPopUpButton> popUp = selector_;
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

void OrientationMenuPanel::dismiss()
{
    hide();
    if (selector_) {
        selector_->activateWindow();
        selector_->setFocus(Qt::PopupFocusReason);
    }
}

void OrientationMenuPanel::keyPressEvent(QKeyEvent* event)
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

void OrientationMenuPanel::mousePressEvent(QMouseEvent* event)
{
    // A press on the pop-up itself only closes the panel: it must not reach the pop-up
    // afterwards and open a new one.
    if (selector_ && !rect().contains(event->position().toPoint())
        && selector_->rect().contains(selector_->mapFromGlobal(event->globalPosition().toPoint())))
        setAttribute(Qt::WA_NoMouseReplay);
    QWidget::mousePressEvent(event);
}

void OrientationMenuPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Vavediz::paper());
}

} // namespace zt3
