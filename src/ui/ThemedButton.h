#pragma once

#include <QColor>
#include <QPushButton>

class QPainter;

namespace zt3 {

struct ButtonLook {
    QColor fill;
    QColor title;
    bool enabled = true;
    bool down = false;
    bool focused = false;
    bool on = false; // a toggle that is on
};

// The look of a themed button, for a button that the toolkit makes (an alert's details
// button) as well as for ThemedButton: its size for `title` (with room for a toggle's
// check mark when `checkable`), and its drawing in `bounds`.
QSize themedButtonSize(const QString& title, bool checkable = false);
void paintThemedButton(QPainter& painter, const QRect& bounds, const QString& title, const ButtonLook& look);

// A flat push button that draws every pixel itself: fill, 2-point ink frame (4 while
// pressed), bold centred title, and an inner focus frame while it has the focus. Disabled
// it is paper with a grey frame and title; a checkable one that is on is inked in (fill
// and title swapped) with a check mark before its title.
class ThemedButton : public QPushButton {
    Q_OBJECT
public:
    explicit ThemedButton(const QString& title = {}, QWidget* parent = nullptr);

    // Plain stored values: whoever changes them on a visible button calls update().
    QColor fillColor;
    QColor titleColor;

    // Wide enough for the whole title, which is never elided.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace zt3
