#pragma once

#include "Alert.h"
#include "core/OrientationCompensation.h"
#include "core/ScreenProfile.h"
#include "devicelink/DeviceInfo.h"
#include "devicelink/DeviceTool.h"
#include "ui/MainWindow.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QFrame;
class QTimer;
class QWidget;

namespace zt3 {

class MainWindow;
class PreviewImageView;
class VavedizPopUpButton;
struct ConvertedMaterial;

// The controller's state as others may see it: read-only, valid until the next event.
struct AppStateView {
    const std::optional<DeviceInfo>& device;
    const std::optional<std::filesystem::path>& preparedURL;
    const std::optional<std::int64_t>& preparedFrameIntervalMs;
    const std::optional<std::filesystem::path>& previewURL;
    const std::map<int, std::filesystem::path>& orientedPreviewURLs;
    bool busy;
    bool deviceScanInProgress;
    std::optional<int> presenceWatchIntervalMs; // while the presence watch runs
};

// The one controller of the window application: owns every piece of state, starts
// every long task, and is the only code that touches the window's changing controls.
// Everything here runs on the main thread; background jobs get copies and a QPointer.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    AppDelegate();
    ~AppDelegate() override;

    // Lifecycle.
    void applicationDidFinishLaunching();
    bool windowShouldClose();          // false, after the busy alert, while busy
    bool applicationShouldTerminate(); // the same rule for Ctrl+Q
    void applicationWillTerminate();
    void buildWindow();
    // Hang-up, terminate and interrupt: refused and logged while busy, like Ctrl+Q; a
    // clean quit otherwise.
    void terminationSignalReceived(int signal);
    // Another launch on this workspace asked for the window.
    void bringToFront();

    void updateControlStates();
    void fail(const std::exception& error);
    void fail(const QString& description);

    // Lookups, afresh on every use.
    std::optional<std::string> pythonPath() const;
    std::optional<std::string> ffmpegPath() const;
    std::filesystem::path resourceDirectory() const;
    std::filesystem::path workspaceDirectory() const;

    // Device scan and presence watch. A sender makes the scan interactive.
    void scanDevice(QObject* sender);
    void refreshDevicePresence();
    void showDisconnected(const QString& detail, const std::optional<QString>& phase, bool logIfChanged);
    void refreshDevicePresentation();

    // Material flow.
    void chooseGIF(QObject* sender);
    // Converts `source` as if it had been chosen: a dropped file or one named on the
    // command line. Ignored while busy, as the choose button is.
    void openSourceFile(const std::filesystem::path& source);
    void orientationChanged(QObject* sender);
    void applyPreviewOrientation();

    // Burn flow.
    void burnGIF(QObject* sender);
    void startProgramming(const DeviceInfo& info, const std::filesystem::path& payloadURL,
        OrientationCompensation orientation, const ScreenProfile& profile,
        std::optional<std::int64_t> frameIntervalMs);
    void updateProgress(double percent); // any thread; percent as the device tool reports it
    void showAutoClosingSuccess(const QString& title, const QString& message);

    AppStateView state() const;
    // The window's changing controls, as buildWindow() made them (all null before).
    MainWindowControls controls() const;

    // Seams for tests: where the outside programs and the device tool are looked for,
    // how alerts and the open panel are answered. The defaults are the real ones.
    std::vector<std::string> pythonCandidateList;
    std::vector<std::string> ffmpegCandidateList;
    AlertPresenter presentAlert;
    std::function<std::optional<std::filesystem::path>(QWidget* parent)> chooseSourceFile;
    std::function<std::filesystem::path()> locateResourceDirectory;
    DeviceToolTimeouts deviceToolTimeouts;
    // While no gadget is known: the folder watched for new serial nodes, and how often the
    // device tool is asked anyway, for ports that appear elsewhere.
    std::filesystem::path serialNodeFolder = "/dev";
    std::chrono::milliseconds unknownGadgetLookPeriod = std::chrono::seconds(15);

private:
    // The newest burn progress read on the tool's output thread while its update waits
    // for the main thread, so that thousands of output lines queue one update at a time.
    std::mutex progressLock_;
    std::optional<double> queuedProgress_;

    // Window fields, filled by buildWindow().
    QPointer<MainWindow> window;
    QPointer<QLabel> statusLabel;
    QPointer<QLabel> deviceDetailLabel;
    QPointer<QLabel> gifDetailLabel;
    QPointer<PreviewImageView> previewView;
    QPointer<QPushButton> scanButton;
    QPointer<QPushButton> chooseButton;
    QPointer<QPushButton> burnButton;
    QPointer<VavedizPopUpButton> orientationPopup;
    QPointer<QFrame> previewBox;
    QPointer<QProgressBar> progress;
    QPointer<QLabel> phaseLabel;

    // State.
    std::optional<DeviceInfo> device;
    std::optional<std::filesystem::path> preparedURL;
    std::optional<std::int64_t> preparedFrameIntervalMs;
    std::optional<std::filesystem::path> previewURL;
    std::map<int, std::filesystem::path> orientedPreviewURLs;
    bool busy = false;
    bool deviceScanInProgress = false;
    QPointer<QTimer> deviceRefreshTimer;

    int showAlert(const Alert& alert);
    void finishConversion(const std::filesystem::path& source, ConvertedMaterial material);
    void finishProgramming();
    // Shows the user that their scan has started.
    void announceInteractiveScan();
    void scanSucceeded(const DeviceInfo& info);
    void scanFailed(const QString& description);
    // A burn refused because the gadget is no longer the one confirmed.
    void burnTargetChanged(const std::optional<DeviceInfo>& current);

    // Whether the running scan answers the user (a click) or only the presence watch;
    // a click during a silent scan turns it into the user's.
    bool scanIsInteractive_ = false;
};

// "[ZT-3] " + text to the system log and to standard error.
void logLine(const QString& text);

} // namespace zt3
