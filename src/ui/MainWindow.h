#pragma once

#include "conversion/Framing.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QMimeData;
class QScrollArea;

namespace zt3 {

struct MainWindowControls;
class Announcement;

// How the device's status line looks.
enum class DeviceLook { ready, mismatched, disconnected };

// The workbench's one top-level window: 980 × 740 where the screen allows, resizable, light
// (for the whole application), paper ground, centred on the screen. It builds and owns its controls, shows what it is told through its slots
// and reports what the user does through its signals; it decides nothing itself.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The size the window's content opens at where the screen allows.
    static constexpr QSize pageSize { 980, 740 };

    // What the window shows: as large as the window, rearranged for its width, and
    // scrolling down where the window is too low for it.
    QWidget* page() const { return page_; }
    // Gives the keyboard focus to the first control of the window, as a launch does.
    void focusFirstControl();
    // What the window shows now, as the user reads it.
    QString deviceStatus() const;
    QColor deviceStatusColour() const;
    QString deviceDetail() const;
    QString materialText() const;
    bool isMaterialShown() const;
    QString phase() const;
    double progress() const;
    QString zoomText() const;   // "1.00×"
    QString framingNote() const; // how the picture lands on the screen
    QString previewNote() const;
    // The selected item of each pop-up, -1 when there is none; the background's as it reads.
    int orientationIndex() const;
    int scalingIndex() const;    // 0 sharp pixels, 1 smooth
    int backgroundIndex() const; // 0 black, 1 white, 2 another colour
    QString backgroundText() const;
    bool isWholePicture() const; // the whole picture with bars rather than cut
    bool isDithered() const;
    // The burn's read-back toggle is checked.
    bool isReadBackChosen() const;
    // The read-back toggle shows `chosen`, as remembered; it reports only the user's changes.
    void showReadBack(bool chosen);
    // The preview: whether it shows frames, the frame on show (null without one) and the
    // preview as it is drawn now.
    bool hasPreview() const;
    QImage previewFrame() const;
    QImage previewPicture() const;

    // The window's controls, by what they are for.
    enum class Control {
        scan,
        choose,
        burn,
        orientation,
        scaling,
        background,
        dither,
        wholePicture,
        resetFraming,
        zoomOut,
        zoomIn,
        deviceStatus,
        deviceDetail,
        material,
        preview,
        previewSection,
        phase,
        progress,
        readBack, // the burn's read-back toggle
    };
    // Whether the user can use `control` now.
    bool isControlEnabled(Control control) const;
    // The widget itself, for what is about the widgets: the keyboard, the focus, drag and
    // drop, assistive tools, the layout and the look.
    QWidget* control(Control control) const;
    // The user's choice of item `index` in the pop-up `popup` (orientation, scaling or
    // background): the pop-up shows it and reports it through its signal. Nothing for
    // another control.
    void choose(Control popup, int index);
    // The framing controls and the lines that describe them show `framing`; the
    // background pop-up's last item names `otherBackground` when there is one.
    void showFraming(const Framing& framing, const std::optional<RGB8>& otherBackground);

public slots:
    void showDevice(const QString& status, DeviceLook look, const QString& detail);
    // The material line, made visible.
    void showMaterial(const QString& description);
    // The frames of the material, played at the gadget's pace.
    void showPreviewFrames(const QList<QImage>& frames);
    // The phase line; the progress bar, which is named after it, is renamed with it.
    void showPhase(const QString& phase);
    void showProgress(double value);
    // Tells a screen reader `sentence` without moving the focus.
    void announce(const QString& sentence);
    // Disabling the focused control leaves the focus with the window itself, never on
    // another control (the preview among them, which a task never disables);
    // enabling it again brings the focus back, unless the user has moved it meanwhile, so
    // that a keyboard user's Space after a scan or a conversion still goes to the control
    // they were on. A picture dropped on the window is taken while `choose` is enabled.
    // `framing` takes every framing control: scaling, background, dithering, zoom, the
    // whole picture and the reset.
    // `readBack` takes the burn's read-back toggle.
    void enableControls(bool scan, bool choose, bool burn, bool orientation, bool framing, bool readBack);

signals:
    void scanClicked();
    void chooseClicked();
    void burnClicked();
    void readBackToggled(bool checked);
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
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QWidget* pageInScrollArea();
    // The window's size and place on its screen: the designed size where it fits, else what
    // fits; centred, and never above the free area. It can be made as small as the page's
    // narrowest arrangement, and shorter, the page then scrolling down.
    void fitToScreen();
    // The page arranged for the room the window now gives it.
    void arrangeForRoom();
    // How much the window manager's frame adds to the window, each way.
    QSize frameExtent() const;
    void setControlEnabled(QWidget* control, bool enabled);

    std::unique_ptr<MainWindowControls> controls_;
    QScrollArea* scrollArea_ = nullptr;
    QWidget* page_ = nullptr;
    QSize fittedFrame_; // the frame's extent that the size was fitted for
    // The control that lost the focus by being disabled, and where the focus went then.
    QPointer<QWidget> focusOwner_;
    QPointer<QWidget> focusTakenBy_;
    Announcement* announcement_ = nullptr;
};

// Changes the colour of a label's text.
void setTextColor(QLabel* label, const QColor& color);

} // namespace zt3
