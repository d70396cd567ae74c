#pragma once

#include <QComboBox>

#include <memory>

namespace zt3 {

class OrientationMenuPanel;

// A QComboBox that draws itself (paper field, yellow arrow strip) and opens an
// OrientationMenuPanel instead of the platform's list. Items, the current index and
// the activated(int) signal stay those of QComboBox.
class VavedizPopUpButton : public QComboBox {
    Q_OBJECT
public:
    explicit VavedizPopUpButton(QWidget* parent = nullptr);
    ~VavedizPopUpButton() override;

    // Opens the choice panel, or closes it when it is showing.
    void showChoices();
    void showPopup() override;

    // The panel built by the last opening.
    std::unique_ptr<OrientationMenuPanel> choices;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
};

} // namespace zt3
