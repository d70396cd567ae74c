#pragma once

#include "Activity.h"
#include "Alert.h"
#include "DeviceToolLookup.h"
#include "FramingMemory.h"
#include "WorkbenchTimings.h"
#include "conversion/Framing.h"
#include "core/OrientationCompensation.h"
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
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zt3 {

class ConversionJob;
class DeviceWatch;
class FramingJob;
struct ConvertedMaterial;
struct DecodedSource;
struct RecordedWrite;
struct WriteFailure;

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
// Activity, changed only by moveTo) and decides every input against it: the window's
// clicks and drops, a file handed over by a later launch, termination signals, the
// device watch's ticks and answers, and the jobs' outcomes. Long tasks run in their own
// jobs; the window shows what it is told. Everything here runs on the main thread.
class Workbench : public QObject {
    Q_OBJECT
public:
    Workbench();
    ~Workbench() override;

    // Lifecycle.
    void applicationDidFinishLaunching();
    void buildWindow();
    // While a conversion runs, asks whether to stop it (then stops it, true) or go on
    // (false); false, after the busy alert, while a burn is confirmed or the flash is
    // written; true otherwise.
    bool windowShouldClose();
    bool applicationShouldTerminate(); // the same rule for Ctrl+Q
    void applicationWillTerminate();
    // Hang-up, terminate and interrupt: a running conversion is stopped and the workbench
    // quits; refused and logged while a burn is confirmed or written; a clean quit otherwise.
    void terminationSignalReceived(int signal);
    // Another launch on this workspace asked for the window.
    void bringToFront();

    void fail(const std::exception& error);
    // `details` (a program's own words) are shown behind the alert's details button only.
    void fail(const QString& description, const QString& details = {});

    std::optional<std::string> ffmpegPath() const;
    std::filesystem::path resourceDirectory() const;
    std::filesystem::path workspaceDirectory() const;

    // Device scan and presence watch. A sender makes the scan the user's.
    void scanDevice(QObject* sender);
    void refreshDevicePresence();

    // Material flow.
    void choosePicture(QObject* sender);
    // A picture dropped on the window, handed over by a later launch or named on the
    // command line, converted as if it had been chosen. Refused (false) while busy or
    // while an alert waits for an answer.
    bool openPicture(const std::filesystem::path& source);
    bool acceptsNewMaterial() const;
    void orientationChanged(QObject* sender);
    // The window's framing choices. Each frames the material again from its decoded
    // source, without ffmpeg, off the main thread (FramingJob): the preview follows at
    // once, the material's files once the adjustments pause. The picture follows a drag
    // of the preview (parts of its size), zooms by steps (1 to 8), shows whole or cut, or
    // goes back to the centred cover-crop; scaling, background and dithering are choices.
    void scalingChanged(int index); // 0 sharp pixels, 1 smooth
    void backgroundChanged(int index);
    void ditherToggled(bool dither);
    void previewDragged(double dx, double dy);
    void previewZoomed(int steps);
    void wholePictureToggled(bool whole);
    void resetFraming();

    // Burn flow.
    void burn(QObject* sender);
    void showAutoClosingSuccess(const QString& title, const QString& message);

    Activity activity() const { return activity_; }
    WorkbenchSnapshot state() const;
    // The window, null before buildWindow().
    MainWindow* window() const { return window_; }

    // Seams for tests: where the outside programs and the device tool are looked for,
    // how alerts and the open panel are answered. The defaults are the real ones.
    std::vector<std::string> pythonCandidateList;
    std::vector<std::string> ffmpegCandidateList;
    AlertPresenter presentAlert;
    std::function<std::optional<std::filesystem::path>(QWidget* parent)> chooseSourceFile;
    // Asks for another background colour, starting from `current`; nothing when cancelled.
    std::function<std::optional<RGB8>(QWidget* parent, RGB8 current)> chooseBackgroundColour;
    std::function<std::filesystem::path()> locateResourceDirectory;
    DeviceToolTimeouts deviceToolTimeouts;
    WorkbenchTimings timings;
    // While no gadget is known: the folder watched for new serial nodes, and how often the
    // device tool is asked anyway, for ports that appear elsewhere.
    std::filesystem::path serialNodeFolder = "/dev";
    std::chrono::milliseconds unknownGadgetLookPeriod = std::chrono::seconds(15);

signals:
    void activityChanged(Activity activity);

private:
    // The one place where the activity changes; every change re-applies the control rules.
    void moveTo(Activity next);
    // Idle, or scanning while the user's scan still runs.
    void rest();
    void updateControlStates();
    // The phase line and the bar beside it, always set together.
    void showPhase(const QString& phase, double progress);
    int showAlert(const Alert& alert);
    DeviceToolCommand deviceTool() const;
    void connectWindow();

    // Device.
    void startScan(bool forUser);
    void announceUserScan();
    void scanSucceeded(const DeviceInfo& info, bool forUser);
    void scanFailed(const QString& description, bool forUser);
    // The gadget's port has gone: shown, logged once.
    void showGadgetGone();
    void showDisconnected(const QString& detail, const std::optional<QString>& phase, bool logIfChanged);
    void refreshDevicePresentation();
    // The phase line tells that no gadget is there (gone, not found, no tool to ask).
    bool phaseSaysNoGadget() const;

    // Material.
    void startConversion(const std::filesystem::path& source, const std::string& ffmpeg);
    // The alert of closing during a conversion; true when the user chose to stop it.
    bool askToLeaveConversion();
    // Stops the running conversion, which removes all it made; its outcome never comes.
    void stopConversion();
    void finishConversion(const std::filesystem::path& source, const ConvertedMaterial& material);
    // The preview shows the material's newest framing, turned as the orientation says.
    void applyPreviewOrientation();
    // Asks for the material framed as `framing` says; the controls show it at once.
    void reframeMaterial(const Framing& framing);
    // Whether the material can be framed again now: there is one, and nothing runs.
    bool takesFraming() const;
    // The framing controls and lines show `framing_`.
    void showFramingChoices();
    void startFramingJob(const ConvertedMaterial& material);
    // The files hold the framing shown: it is logged and remembered for the picture, and
    // a burn that waited for it goes on.
    void framingWritten(const Framing& framing);
    void framingFailed(const QString& description, const QString& details);
    // New material refused: a short note on the phase line where an alert would stack.
    void noteRefusedMaterial();

    // Burn.
    std::optional<int> confirmBurn(OrientationCompensation orientation);
    void startProgramming(const DeviceInfo& info, const std::filesystem::path& payloadPath,
        OrientationCompensation orientation, std::optional<std::int64_t> frameIntervalMs);
    void showBurnProgress(double percent);
    void finishProgramming(const std::optional<DeviceInfo>& foundAgain);
    void failProgramming(const WriteFailure& failure, const std::optional<DeviceInfo>& foundAgain);
    // The alert of a failed write: what happened, the gadget's state and what to do, with
    // the tool's lines under its details; the phase line keeps the short form.
    void showWriteFailure(const WriteFailure& failure);
    // What the scan after a write found: the gadget, or none.
    void takeGadgetFoundAgain(const std::optional<DeviceInfo>& foundAgain);
    // A burn refused because the gadget is no longer the one confirmed.
    void burnTargetChanged(const std::optional<DeviceInfo>& current);
    OrientationCompensation selectedOrientation() const;
    // A write left running by an earlier window (killed mid-burn): shown while it runs, the
    // burn kept off until it ends, then its end reported once and its record forgotten.
    // Looked for at start and on each tick while it runs.
    void lookForEarlierWrite();
    void reportEarlierWrite(const RecordedWrite& write);

    QPointer<MainWindow> window_;
    DeviceWatch* watch_ = nullptr;
    QPointer<ConversionJob> conversion_;

    Activity activity_ = Activity::idle;
    int openAlerts_ = 0;
    bool earlierWriteRuns_ = false;
    QString phase_; // what the phase line shows
    std::optional<DeviceInfo> device;
    std::optional<std::filesystem::path> preparedPath;
    QString preparedName_; // the picture's file name, as the material line shows it
    std::optional<std::int64_t> preparedFrameIntervalMs;
    std::optional<std::filesystem::path> previewPath;
    std::map<int, std::filesystem::path> orientedPreviewPaths;
    // The prepared material's source, decoded once, how it is to be framed (the newest
    // choice), and the job that frames it.
    std::shared_ptr<const DecodedSource> decoded_;
    Framing framing_;
    QPointer<FramingJob> framingJob_;
    MaterialKey materialKey_; // the picture the framing is remembered for
    std::optional<RGB8> otherBackground_; // the last colour chosen in the colour dialog
    bool burnAfterFraming_ = false;       // a burn asked while the files lagged behind
};

} // namespace zt3
