#pragma once

#include "conversion/Framing.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QFrame;
class QLabel;
class QMimeData;
class QProgressBar;
class QPushButton;
class QScrollArea;

namespace zt3 {

class MainWindow;
class PreviewImageView;
class ThemedPopUpButton;

// The controls whose content or state changes while the application runs.
struct MainWindowControls {
    MainWindow* window = nullptr;
    QLabel* statusLabel = nullptr;
    QLabel* deviceDetailLabel = nullptr;
    QLabel* materialDetailLabel = nullptr;
    PreviewImageView* previewView = nullptr;
    QPushButton* scanButton = nullptr;
    QPushButton* chooseButton = nullptr;
    QPushButton* burnButton = nullptr;
    ThemedPopUpButton* orientationPopup = nullptr;
    ThemedPopUpButton* scalingPopup = nullptr; // 0 sharp pixels, 1 smooth
    QPushButton* wholePictureButton = nullptr;  // checked: the whole picture with bars
    QPushButton* resetFramingButton = nullptr;
    QPushButton* zoomOutButton = nullptr;
    QPushButton* zoomInButton = nullptr;
    QLabel* zoomLabel = nullptr;                 // the zoom, "1.00×"
    ThemedPopUpButton* backgroundPopup = nullptr; // 0 black, 1 white, 2 another colour
    QPushButton* ditherButton = nullptr;          // checked: ordered dithering
    QLabel* framingNoteLabel = nullptr;          // how the picture lands on the screen
    QLabel* previewNoteLabel = nullptr;
    QFrame* previewBox = nullptr;
    QProgressBar* progress = nullptr;
    QLabel* phaseLabel = nullptr;
};

// How the device's status line looks.
enum class DeviceLook { ready, mismatched, disconnected };

// The workbench's one top-level window: fixed 980 × 740, light (for the whole application),
// paper ground, centred on the screen. It builds and owns its controls, shows what it is told through its slots
// and reports what the user does through its signals; it decides nothing itself.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

    // The designed size of the window's content.
    static constexpr QSize pageSize { 980, 740 };

    const MainWindowControls& controls() const { return controls_; }
    // What the window shows, at its designed size; it scrolls where the screen is smaller.
    QWidget* page() const { return page_; }
    // Gives the keyboard focus to the first control of the window, as a launch does.
    void focusFirstControl();
    // The orientation pop-up's selected item, -1 when there is none.
    int orientationIndex() const;
    // The framing controls and the lines that describe them show `framing`; the
    // background pop-up's last item names `otherBackground` when there is one.
    void showFraming(const Framing& framing, const std::optional<RGB8>& otherBackground);

public slots:
    void showDevice(const QString& status, DeviceLook look, const QString& detail);
    // The material line, made visible.
    void showMaterial(const QString& description);
    // The material line, emptied and hidden: no material is prepared.
    void clearMaterial();
    // The frames of the material, played at the gadget's pace.
    void showPreviewFrames(const QList<QImage>& frames);
    void clearPreview();
    // The phase line; the progress bar, which is named after it, is renamed with it.
    void showPhase(const QString& phase);
    void showProgress(double value);
    // Disabling the focused control pushes the focus on to the next one (or nowhere);
    // enabling it again brings the focus back, unless the user has moved it meanwhile, so
    // that a keyboard user's Space after a scan or a conversion still goes to the control
    // they were on. A picture dropped on the window is taken while `choose` is enabled.
    // `framing` takes every framing control: scaling, background, dithering, zoom, the
    // whole picture and the reset.
    void enableControls(bool scan, bool choose, bool burn, bool orientation, bool framing);

signals:
    void scanClicked();
    void chooseClicked();
    void burnClicked();
    void orientationChosen(int index);
    void scalingChosen(int index);
    // The framing by hand: the preview dragged (parts of its size) or zoomed (steps, also
    // by the zoom buttons), the
    // whole picture switched on or off, the framing reset.
    void previewDragged(double dx, double dy);
    void previewZoomed(int steps);
    void wholePictureToggled(bool checked);
    // 0 black, 1 white, 2 another colour (to be asked for).
    void backgroundChosen(int index);
    void ditherToggled(bool checked);
    void framingResetClicked();
    // One local file dropped while pictures are taken; the path is the platform's.
    void pictureDropped(const QString& path);
    // A file dropped while the choose button was disabled; nothing was taken.
    void dropRefused();
    void quitRequested(); // Ctrl+Q
    // The window manager's close: taken unless a receiver ignores `event`.
    void closeRequested(QCloseEvent* event);

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QWidget* pageInScrollArea();
    // The window's size and place on its screen: the whole page when it fits, else what
    // fits with the page scrolling; centred, and never above the free area.
    void fitToScreen();
    // How much the window manager's frame adds to the window, each way.
    QSize frameExtent() const;
    void setControlEnabled(QWidget* control, bool enabled);

    MainWindowControls controls_;
    QScrollArea* scrollArea_ = nullptr;
    QWidget* page_ = nullptr;
    QSize fittedFrame_; // the frame's extent that the size was fitted for
    // The control that lost the focus by being disabled, and where the focus went then.
    QPointer<QWidget> focusOwner_;
    QPointer<QWidget> focusTakenBy_;
};

// Changes the colour of a label's text.
void setTextColor(QLabel* label, const QColor& color);

} // namespace zt3
