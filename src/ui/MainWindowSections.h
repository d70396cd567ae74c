#pragma once

#include <QSize>

class QBoxLayout;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace zt3 {

class MainWindow;
class PreviewImageView;
class ThemedPopUpButton;

// The controls whose content or state changes while the application runs.
struct MainWindowControls {
    QLabel* statusLabel = nullptr;
    QLabel* deviceDetailLabel = nullptr;
    QLabel* materialDetailLabel = nullptr;
    PreviewImageView* previewView = nullptr;
    QPushButton* scanButton = nullptr;
    QPushButton* chooseButton = nullptr;
    QPushButton* burnButton = nullptr;
    QPushButton* readBackButton = nullptr; // checked: the tool reads the flash back after writing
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
    QFrame* materialBox = nullptr;
    QFrame* previewBox = nullptr;
    QBoxLayout* sectionsLayout = nullptr; // sections 02 and 03: side by side, or 03 below 02
    QProgressBar* progress = nullptr;
    QLabel* phaseLabel = nullptr;
};

// Builds the window's whole tree of rows and sections into `page`, fills `controls`, and
// connects the controls to the signals of `window`.
void buildWindowTree(MainWindow* window, QWidget* page, MainWindowControls& controls);

// Lays `page` out for a scroll area that shows `room` without scroll bars (`scrollBar` is
// a bar's thickness): sections 02 and 03 side by side where both fit across, else the
// preview below the material; the preview as large as the room allows without the page
// scrolling down, in whole enlargements that are multiples of `scaleStep`, and at least
// twice the gadget's screen.
void arrangePage(QWidget* page, MainWindowControls& controls, QSize room, int scrollBar, int scaleStep);

// The smallest size `page` can take: the preview below the material at its smallest. It
// leaves the page so arranged.
QSize narrowestPage(QWidget* page, MainWindowControls& controls, int scaleStep);

} // namespace zt3
