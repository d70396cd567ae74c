#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QColor;
class QFrame;
class QLabel;
class QMimeData;
class QProgressBar;
class QPushButton;

namespace zt3 {

class PreviewImageView;
class ThemedPopUpButton;

// The workbench's one top-level window: fixed 980 × 740, light, paper ground. It holds
// no state of its own; closing and quitting are decided by whoever set the callbacks.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

    // Asked by the window manager's close; the close is ignored when it answers false.
    std::function<bool()> shouldClose;
    // Ctrl+Q.
    std::function<void()> quitRequested;
    // Clicked by Return while it is enabled, unless the focused control took Return.
    QPointer<QPushButton> defaultButton;
    // Dropping one local file on the window stands for a click on `dropTarget` that picks
    // that file: it is taken only while the button is enabled, and handed to fileDropped.
    QPointer<QPushButton> dropTarget;
    std::function<void(const QString& path)> fileDropped;

    // Enables or disables one of the window's controls. Disabling the focused control
    // pushes the focus on to the next one (or nowhere); enabling it again brings the focus
    // back, unless the user has moved it meanwhile, so that a keyboard user's Space after
    // a scan or a conversion still goes to the control they were on.
    void setControlEnabled(QWidget* control, bool enabled);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    std::optional<QString> droppableFile(const QMimeData* data) const;

    // The control that lost the focus by being disabled, and where the focus went then.
    QPointer<QWidget> focusOwner_;
    QPointer<QWidget> focusTakenBy_;
};

// What the window's controls send, each with the control as sender.
struct MainWindowActions {
    std::function<void(QObject* sender)> scanDevice;
    std::function<void(QObject* sender)> choosePicture;
    std::function<void(QObject* sender)> burn;
    std::function<void(QObject* sender)> orientationChanged;
};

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
    QFrame* previewBox = nullptr;
    QProgressBar* progress = nullptr;
    QLabel* phaseLabel = nullptr;
};

// Fusion with a fixed light palette for the whole application, whatever the desktop's
// theme, so that the window and its alerts always look the same.
void applyLightAppearance();

// Builds the whole window tree, centred on the screen and not yet shown. `target` is
// the context in which the actions run.
MainWindowControls buildMainWindow(QObject* target, const MainWindowActions& actions);

// Changes the colour of a label's text.
void setTextColor(QLabel* label, const QColor& color);

} // namespace zt3
