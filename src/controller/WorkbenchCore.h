#pragma once

#include "Activity.h"
#include "Alert.h"
#include "core/OrientationCompensation.h"
#include "devicelink/WriteCheck.h"

#include <QString>

namespace zt3 {

class MainWindow;
struct WorkbenchSetup;

// What each part of the controller (device, material, framing, burn, earlier write) may
// ask of the workbench that owns it: the one activity and its moves, the window and its
// phase line, alerts and failures. Implemented by Workbench only.
class WorkbenchCore {
public:
    virtual Activity activity() const = 0;
    // The one place where the activity changes; every change re-applies the control rules.
    virtual void moveTo(Activity next) = 0;
    // Idle, or scanning while the user's scan still runs.
    virtual void rest() = 0;
    virtual void updateControlStates() = 0;

    // The window; null before buildWindow().
    virtual MainWindow* window() const = 0;
    virtual const WorkbenchSetup& setup() const = 0;
    // The phase line and the bar beside it, always set together, and what the line says.
    virtual void showPhase(const QString& phase, double progress) = 0;
    virtual const QString& phase() const = 0;
    // What the bar beside the phase line shows.
    virtual double progress() const = 0;

    // Shows `alert` and returns at once; `then` gets the button pressed once it is answered.
    virtual void ask(const Alert& alert, AlertAnswer then) = 0;
    void showAlert(const Alert& alert) { ask(alert, {}); }
    // Whether an alert waits for an answer now.
    virtual bool alertIsOpen() const = 0;
    // Leaves a busy activity, shows the failure on the phase line, logs it and tells it.
    // `details` (a program's own words) are shown behind the alert's details button only.
    virtual void fail(const QString& description, const QString& details) = 0;
    // fail() for a file that could not be opened: the alert names the file (shown safely),
    // the log line keeps the reason alone.
    virtual void failOpening(const QString& shownFile, const QString& reason, const QString& details) = 0;
    // The same for a burn, whose bar keeps its value: how far the write got, if it started.
    virtual void failKeepingProgress(const QString& description) = 0;
    virtual void showAutoClosingSuccess(const QString& title, const QString& message) = 0;

protected:
    ~WorkbenchCore() = default;
};

// The orientation the window's pop-up names; normal without a window.
OrientationCompensation selectedOrientation(const MainWindow* window);
// The check the window's read-back toggle names; fast without a window.
WriteCheck selectedWriteCheck(const MainWindow* window);

} // namespace zt3
