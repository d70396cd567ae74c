#pragma once

#include <QColor>
#include <QPushButton>

namespace zt3 {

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
