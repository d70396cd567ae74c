#pragma once

#include <QPointer>
#include <QWidget>

#include <vector>

namespace zt3 {

class ThemedButton;
class ThemedPopUpButton;

// The choice list of a ThemedPopUpButton: a frameless pop-up window of 38-point
// themed rows, one per item, the highlighted row yellow. It takes the keyboard while
// shown and hides when it loses it or when the user clicks elsewhere. Assistive tools see
// it as the pop-up's list of choices, each chosen by its press action.
class ChoicePanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int rowHeight = 38;
    static constexpr int gap = 4;

    // Builds the rows from `selector`'s items and highlights its current item; placed
    // and shown by open().
    explicit ChoicePanel(ThemedPopUpButton* selector);

    // Places the panel 4 points below the pop-up (above it when the panel would reach
    // below the screen's available area), as wide as it, and shows it with the keyboard.
    void open();

    // Selects row `index` in the pop-up, hides the panel, gives the focus back to the
    // pop-up and sends its activation, also when the item was already selected.
    void choose(int index);
    // Hides the panel and gives the keyboard focus back to the pop-up.
    void dismiss();

    int highlighted() const { return highlighted_; }
    void setHighlighted(int index);
    const std::vector<ThemedButton*>& rows() const { return rows_; }
    ThemedPopUpButton* selector() const { return selector_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<ThemedPopUpButton> selector_;
    std::vector<ThemedButton*> rows_;
    int highlighted_ = 0;
};

} // namespace zt3
