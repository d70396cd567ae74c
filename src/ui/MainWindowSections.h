#pragma once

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
    QFrame* previewBox = nullptr;
    QProgressBar* progress = nullptr;
    QLabel* phaseLabel = nullptr;
};

// Builds the window's whole tree of rows and sections into `page`, fills `controls`, and
// connects the controls to the signals of `window`.
void buildWindowTree(MainWindow* window, QWidget* page, MainWindowControls& controls);

} // namespace zt3
