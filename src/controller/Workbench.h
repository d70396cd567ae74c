#pragma once

#include "Activity.h"
#include "Alert.h"
#include "BurnFlow.h"
#include "DeviceFlow.h"
#include "EarlierWrite.h"
#include "FramingFlow.h"
#include "MaterialFlow.h"
#include "WorkbenchCore.h"
#include "WorkbenchSetup.h"
#include "devicelink/DeviceInfo.h"
#include "ui/MainWindow.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <map>
#include <optional>

class QCloseEvent;

namespace zt3 {

// The workbench's state as others may see it: read-only, valid until the next event.
struct WorkbenchSnapshot {
    Activity activity;
    const std::optional<DeviceInfo>& device;
    const std::optional<std::filesystem::path>& preparedPath;
    const std::optional<std::int64_t>& preparedFrameIntervalMs;
    const std::optional<std::filesystem::path>& previewPath;
    const std::map<int, std::filesystem::path>& orientedPreviewPaths;
    bool busy;                  // converting, confirming or burning
    bool framingSettled;        // no framing is made or written: the files hold what is shown
    bool deviceScanInProgress;  // the user's scan or the silent one
    std::optional<int> presenceWatchIntervalMs; // while the presence watch runs
};

// The controller of the window application. It holds what the workbench is doing (one
// Activity, changed only by moveTo), applies the control rules to the window and wires
// the window, the later launches and termination signals to its parts: the gadget
// (DeviceFlow), the material (MaterialFlow), its framing (FramingFlow), the burn
// (BurnFlow) and a write left by an earlier window (EarlierWrite). Long tasks run in their
// own jobs; the window shows what it is told. Everything here runs on the main thread.
class Workbench : public QObject, private WorkbenchCore {
    Q_OBJECT
public:
    explicit Workbench(WorkbenchSetup setup = {});
    ~Workbench() override;

    // Lifecycle. start() builds and shows the window, starts the scan and the watches.
    void start();
    void buildWindow();
    // Whether the window may close now: true at rest. False while a conversion runs, after
    // asking whether to stop it (stopping it quits the workbench); false, after the busy
    // alert, while a burn is confirmed or the flash is written.
    bool mayClose();
    bool mayQuit(); // the same rule for Ctrl+Q
    // The application is quitting: the watches stop.
    void aboutToQuit();
    // Hang-up, terminate and interrupt: a running conversion is stopped and the workbench
    // quits; refused and logged while a burn is confirmed or written; a clean quit otherwise.
    void terminationSignalReceived(int signal);
    // Another launch on this workspace asked for the window.
    void bringToFront();

    void fail(const std::exception& error);
    // `details` (a program's own words) are shown behind the alert's details button only.
    void fail(const QString& description, const QString& details = {}) override;
    void failOpening(const QString& shownFile, const QString& reason, const QString& details) override;
    void failKeepingProgress(const QString& description) override;

    // What the user and the later launches ask for, as the window's controls do.
    void scanDevice(ScanKind kind) { device_.scan(kind); }
    void refreshDevicePresence() { device_.refreshPresence(); }
    void choosePicture() { material_.choose(); }
    // A picture dropped on the window, handed over by a later launch or named on the
    // command line, converted as if it had been chosen. Refused (false) while busy or
    // while an alert waits for an answer.
    bool openPicture(const std::filesystem::path& source) { return material_.open(source); }
    bool acceptsNewMaterial() const { return material_.acceptsNew(); }
    // A picture handed over by a later launch and not taken now, kept to be opened once
    // new material is taken (the latest one only); false when it is refused.
    bool keepPictureForLater(const std::filesystem::path& source) { return material_.keepForLater(source); }
    void orientationChanged() { material_.orientationChanged(); }
    void burn() { burn_.burn(); }
    void showAutoClosingSuccess(const QString& title, const QString& message) override;

    Activity activity() const override { return activity_; }
    WorkbenchSnapshot state() const;
    // The window, null before buildWindow().
    MainWindow* window() const override { return window_; }

signals:
    void activityChanged(Activity activity);

private:
    // WorkbenchCore, for the parts.
    void moveTo(Activity next) override;
    void rest() override;
    void updateControlStates() override;
    const WorkbenchSetup& setup() const override { return setup_; }
    void showPhase(const QString& phase, double progress) override;
    const QString& phase() const override { return phase_; }
    double progress() const override;
    void ask(const Alert& alert, AlertAnswer then) override;
    bool alertIsOpen() const override { return alertsWaiting_ > 0; }

    void connectWindow();
    void connectFraming();
    // The window manager's close, taken or refused as mayClose() says.
    void closeRequested(QCloseEvent* event);
    // fail(), with the bar beside the failure's phase at `progress` and `logged` in the log.
    void failShowing(const QString& description, const QString& details, double progress, const QString& logged);

    const WorkbenchSetup setup_;
    QPointer<MainWindow> window_;
    Activity activity_ = Activity::idle;
    int alertsWaiting_ = 0; // alerts shown and not answered yet
    QString phase_; // what the phase line shows
    // The parts, children of the workbench as its jobs and watches are of them; each is
    // gone before the workbench's own QObject, which then has nothing of theirs to delete.
    FramingFlow framing_ { *this, this };
    MaterialFlow material_ { *this, framing_, this };
    DeviceFlow device_ { *this, this };
    EarlierWrite earlierWrite_ { *this, this };
    BurnFlow burn_ { *this, device_, material_, framing_, earlierWrite_, this };
};

} // namespace zt3
