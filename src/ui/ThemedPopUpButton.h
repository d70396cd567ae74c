#pragma once

#include <QComboBox>

#include <memory>

namespace zt3 {

class ChoicePanel;

// A QComboBox that draws itself (paper field, yellow arrow strip) and opens an
// ChoicePanel instead of the platform's list. Items, the current index and
// the activated(int) signal stay those of QComboBox.
class ThemedPopUpButton : public QComboBox {
    Q_OBJECT
public:
    explicit ThemedPopUpButton(QWidget* parent = nullptr);
    ~ThemedPopUpButton() override;

    // Opens the choice panel, or closes it when it is showing. Does nothing while the
    // pop-up is disabled, not shown, or empty.
    void showChoices();
    // Every way of opening the list opens the choice panel instead.
    void showPopup() override;
    void hidePopup() override;

    // The accessibility press: opens the panel when enabled; returns whether it was
    // handled (false while disabled).
    bool accessibilityPerformPress();

    // A panel may be replaced from inside one of its own event handlers (a choice whose
    // handler reopens the pop-up), so it is deleted once control is back in the loop.
    struct DeleteLater {
        void operator()(ChoicePanel* panel) const;
    };
    // The panel built by the last opening.
    std::unique_ptr<ChoicePanel, DeleteLater> choices;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
};

} // namespace zt3
