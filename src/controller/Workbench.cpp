#include "Workbench.h"

#include "ApplicationIcon.h"
#include "ControlRules.h"
#include "Log.h"
#include "WriteCheckMemory.h"
#include "devicelink/WriteOutcome.h"
#include "texts/Texts.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QMetaEnum>

#include <memory>
#include <utility>

namespace zt3 {

namespace {
    QString impossibleMove(Activity from, Activity to)
    {
        const auto names = QMetaEnum::fromType<Activity>();
        const auto name = [&](Activity activity) { return QString::fromLatin1(names.valueToKey(int(activity))); };
        return impossibleMoveLogLine(name(from), name(to));
    }
}

Workbench::Workbench(WorkbenchSetup setup)
    : setup_(std::move(setup))
{
    connect(&device_, &DeviceFlow::ticked, this, [this] {
        if (earlierWrite_.runs())
            earlierWrite_.lookForIt();
    });
    connect(&earlierWrite_, &EarlierWrite::failed, &burn_, &BurnFlow::showWriteFailure);
    // A picture kept for later is opened once the workbench is at rest with no alert open.
    // Queued, so that an alert that a task shows as it ends is open by then.
    connect(this, &Workbench::activityChanged, &material_, &MaterialFlow::openWaiting, Qt::QueuedConnection);
}

Workbench::~Workbench()
{
    delete window_;
}

void Workbench::start()
{
    buildWindow();
    window_->show();
    window_->raise();
    window_->activateWindow();
    // Set before anything can disable a control: a file named on the command line starts
    // converting at once, and the focus then comes back here when the conversion ends,
    // instead of nowhere.
    window_->focusFirstControl();
    device_.startWatching();
    connect(qApp, &QCoreApplication::aboutToQuit, this, &Workbench::aboutToQuit);
    // Once the window is up: its end may be told in an alert.
    QMetaObject::invokeMethod(&earlierWrite_, &EarlierWrite::lookForIt, Qt::QueuedConnection);
}

void Workbench::buildWindow()
{
    window_ = new MainWindow;
    window_->setWindowIcon(applicationIcon());
    window_->showReadBack(rememberedWriteCheck() == WriteCheck::readBack);
    connectWindow();
    connectFraming();
    device_.showPresence();
    updateControlStates();
    logLine(fixedLayoutLogLine());
}

void Workbench::connectWindow()
{
    auto* window = window_.data();
    connect(window, &MainWindow::scanClicked, this, [this] { scanDevice(ScanKind::user); });
    connect(window, &MainWindow::chooseClicked, this, &Workbench::choosePicture);
    connect(window, &MainWindow::burnClicked, this, &Workbench::burn);
    connect(window, &MainWindow::orientationChosen, this, &Workbench::orientationChanged);
    connect(window, &MainWindow::readBackToggled, this,
        [](bool checked) { rememberWriteCheck(checked ? WriteCheck::readBack : WriteCheck::fast); });
    connect(window, &MainWindow::pictureDropped, this,
        [this](const QString& path) { openPicture(QFile::encodeName(path).toStdString()); });
    connect(window, &MainWindow::dropRefused, &material_, &MaterialFlow::noteRefused);
    connect(window, &MainWindow::quitRequested, this, [this] {
        if (mayQuit())
            QCoreApplication::quit();
    });
    connect(window, &MainWindow::closeRequested, this, &Workbench::closeRequested);
}

void Workbench::connectFraming()
{
    auto* window = window_.data();
    connect(window, &MainWindow::scalingChosen, &framing_, &FramingFlow::scalingChanged);
    connect(window, &MainWindow::previewDragged, &framing_, &FramingFlow::previewDragged);
    connect(window, &MainWindow::previewZoomed, &framing_, &FramingFlow::previewZoomed);
    connect(window, &MainWindow::wholePictureToggled, &framing_, &FramingFlow::wholePictureToggled);
    connect(window, &MainWindow::backgroundChosen, &framing_, &FramingFlow::backgroundChanged);
    connect(window, &MainWindow::ditherToggled, &framing_, &FramingFlow::ditherToggled);
    connect(window, &MainWindow::framingResetClicked, &framing_, &FramingFlow::resetFraming);
}

void Workbench::closeRequested(QCloseEvent* event)
{
    event->setAccepted(mayClose());
}

void Workbench::moveTo(Activity next)
{
    if (!canMove(activity_, next)) {
        // A step that no input can reach; logged rather than taken, so that nothing
        // leaves a busy activity behind the task's back.
        if (activity_ != next)
            logLine(impossibleMove(activity_, next));
        return;
    }
    activity_ = next;
    updateControlStates();
    emit activityChanged(next);
}

void Workbench::rest()
{
    moveTo(device_.userScanRuns() ? Activity::scanning : Activity::idle);
}

bool Workbench::mayClose()
{
    switch (activity_) {
    case Activity::converting:
        material_.askToLeaveConversion([] { QCoreApplication::quit(); });
        return false;
    case Activity::burning:
        // A flash write must finish once started.
        showAlert({ AlertStyle::warning, flashWriteBusyTitle(), flashWriteBusyText() });
        return false;
    case Activity::confirming:
        showAlert({ AlertStyle::warning, busyAlertTitle(), busyAlertExplanation() });
        return false;
    case Activity::idle:
    case Activity::scanning:
        break;
    }
    return true;
}

bool Workbench::mayQuit()
{
    return mayClose();
}

void Workbench::terminationSignalReceived(int signal)
{
    // No alert: the request came from outside the window (a closed terminal, `kill`), and
    // each repeat would stack one more over the running burn. A conversion may be left.
    if (activity_ == Activity::converting) {
        logLine(conversionStoppedBySignalLine(QString::fromStdString(signalName(signal))));
        material_.stopConversion();
        QCoreApplication::quit();
        return;
    }
    if (isBusy(activity_)) {
        logLine(signalRefusedLogLine(QString::fromStdString(signalName(signal))));
        return;
    }
    logLine(signalQuitLogLine(QString::fromStdString(signalName(signal))));
    QCoreApplication::quit();
}

void Workbench::bringToFront()
{
    if (!window_)
        return;
    window_->show();
    window_->setWindowState((window_->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window_->raise();
    window_->activateWindow();
}

void Workbench::aboutToQuit()
{
    device_.stopWatching();
}

void Workbench::updateControlStates()
{
    if (!window_)
        return;
    // The silent scan of the presence watch is no activity, so the scan button neither blinks nor loses the focus.
    const auto enabled = controlEnabling(activity_, device_.device(), material_.prepared().path.has_value());
    // A write left by an earlier window holds the gadget until it ends.
    window_->enableControls(enabled.scan, enabled.choose, enabled.burn && !earlierWrite_.runs(), enabled.orientation,
        enabled.framing, enabled.readBack);
}

void Workbench::fail(const std::exception& error)
{
    fail(describe(error));
}

void Workbench::fail(const QString& description, const QString& details)
{
    failShowing(description, details, 0, description);
}
void Workbench::failOpening(const QString& shownFile, const QString& reason, const QString& details)
{
    failShowing(openFailedText(shownFile, reason), details, 0, reason);
}

void Workbench::failKeepingProgress(const QString& description)
{
    failShowing(description, {}, progress(), description);
}

double Workbench::progress() const
{
    return window_ ? window_->progress() : 0;
}

void Workbench::failShowing(const QString& description, const QString& details, double progress, const QString& logged)
{
    if (isBusy(activity_))
        rest();
    showPhase(failedPhase(), progress);
    // A tool's whole output can run to thousands of lines: the log gets the excerpt that
    // the alert shows, and the alert keeps the whole text behind its details button.
    logLine(errorLogLine(alertExcerpt(logged)));
    Alert alert { AlertStyle::critical, failedTitle(), description };
    alert.details = details;
    showAlert(alert);
}

void Workbench::showPhase(const QString& phase, double progress)
{
    // The bar belongs to the phase beside it: a new phase brings its own value, so a bar
    // left full or half-way never stands beside a phase that it does not measure.
    phase_ = phase;
    if (!window_)
        return;
    window_->showProgress(progress);
    window_->showPhase(phase);
}

WorkbenchSnapshot Workbench::state() const
{
    const auto& prepared = material_.prepared();
    return { activity_, device_.device(), prepared.path, prepared.frameIntervalMs, prepared.previewPath,
        prepared.orientedPreviewPaths, isBusy(activity_), framing_.isSettled(), device_.scanRuns(),
        device_.watchInterval() };
}

void Workbench::ask(const Alert& alert, AlertAnswer then)
{
    // A picture handed over while the alert is open waits for its answer; then it is
    // opened, queued after whatever the answer starts.
    then = [material = QPointer<MaterialFlow>(&material_), then = std::move(then)](int button) {
        if (then)
            then(button);
        if (material)
            QMetaObject::invokeMethod(material, &MaterialFlow::openWaiting, Qt::QueuedConnection);
    };
    // Counted so that a file handed over meanwhile is refused instead of stacking a
    // second alert over this one; a withdrawn alert counts no longer, and its late answer
    // is dropped.
    ++alertsWaiting_;
    auto settled = std::make_shared<bool>(false);
    const auto settle = [self = QPointer<Workbench>(this), settled] {
        if (!self || std::exchange(*settled, true))
            return false;
        --self->alertsWaiting_;
        return true;
    };
    if (alert.closesWith)
        connect(alert.closesWith, &QObject::destroyed, this, settle);
    setup_.presentAlert(window_, alert, [settle, then = std::move(then)](int button) {
        if (settle() && then)
            then(button);
    });
}

void Workbench::showAutoClosingSuccess(const QString& title, const QString& message)
{
    showSelfClosingNotice(window_, title, message, setup_.timings.successNoticeLifetime);
}

} // namespace zt3
