#include "Workbench.h"

#include "BurnJob.h"
#include "ControlRules.h"
#include "FramingJob.h"
#include "Log.h"
#include "conversion/DecodedSource.h"
#include "texts/Texts.h"
#include "devicelink/ConfirmedGadget.h"
#include "devicelink/WriteOutcome.h"

namespace zt3 {

namespace {
    // Names the picture, what its file lacks, and the orientation, so that the user sees
    // what will be written.
    Alert confirmation(
        const QString& materialName, const std::optional<SourceDamage>& damage, OrientationCompensation orientation)
    {
        Alert alert { AlertStyle::warning, burnConfirmationTitle(),
            burnConfirmationText(materialName, orientationLabel(orientation), damage),
            { proceedButtonTitle(), cancelButtonTitle() } };
        // Overwriting the flash is never what Return does: proceeding takes a choice of its own.
        alert.defaultButton = 1;
        return alert;
    }
}

void Workbench::burn(QObject*)
{
    if (activity_ != Activity::idle && activity_ != Activity::scanning)
        return;
    // The button is off meanwhile; the tool would refuse the write anyway.
    if (earlierWriteRuns_)
        return;
    // The files lag behind the preview while a framing is made or written: the burn goes
    // on once they hold what the preview shows (framingWritten), never before.
    if (framingJob_ && !framingJob_->isSettled()) {
        burnAfterFraming_ = true;
        return;
    }
    if (const auto reason = burnRefusal(device, preparedPath.has_value())) {
        showAlert({ AlertStyle::warning, burnNotYetTitle(), *reason });
        return;
    }
    // What the confirmation names is what is written: taken now, and no new material
    // comes in while the confirmation is open.
    const auto orientation = selectedOrientation();
    const DeviceInfo confirmed = *device;
    const auto material = *preparedPath;
    const auto frameIntervalMs = preparedFrameIntervalMs;
    moveTo(Activity::confirming);
    const auto damage = decoded_ ? sourceDamageIn(decoded_->notes) : std::nullopt;
    const int answer = showAlert(confirmation(preparedName_, damage, orientation));
    if (answer != 0)
        return rest();
    // The presence watch goes on while the confirmation is open: the burn goes to the
    // gadget it was shown for, or nowhere.
    if (!isConfirmedGadget(confirmed, device))
        return burnTargetChanged(device);
    startProgramming(confirmed, material, orientation, frameIntervalMs);
}

void Workbench::startProgramming(const DeviceInfo& info, const std::filesystem::path& payloadPath,
    OrientationCompensation orientation, std::optional<std::int64_t> frameIntervalMs)
{
    DeviceToolCommand tool;
    try {
        tool = deviceTool();
    } catch (const std::exception& error) {
        return fail(error);
    }
    moveTo(Activity::burning);
    showPhase(burnPreparingPhase(), 0);
    auto* job = new BurnJob({ info, payloadPath, orientation, ScreenProfile::st7735_096, frameIntervalMs, tool,
                                workspaceDirectory(), deviceToolTimeouts.writeStall },
        this);
    connect(job, &BurnJob::progressed, this, &Workbench::showBurnProgress);
    connect(job, &BurnJob::finished, this, [this, job](const std::optional<DeviceInfo>& foundAgain) {
        job->deleteLater();
        finishProgramming(foundAgain);
    });
    connect(job, &BurnJob::writeFailed, this,
        [this, job](const WriteFailure& failure, const std::optional<DeviceInfo>& foundAgain) {
            job->deleteLater();
            failProgramming(failure, foundAgain);
        });
    connect(job, &BurnJob::failed, this, [this, job](const QString& description) {
        job->deleteLater();
        if (window_)
            window_->showProgress(0);
        fail(description);
    });
    connect(job, &BurnJob::gadgetChanged, this, [this, job](const std::optional<DeviceInfo>& current) {
        job->deleteLater();
        burnTargetChanged(current);
    });
    job->start();
}

void Workbench::showBurnProgress(double percent)
{
    showPhase(burnWritingPhase(), 5 + (percent * 95) / 100);
}

void Workbench::finishProgramming(const std::optional<DeviceInfo>& foundAgain)
{
    rest();
    takeGadgetFoundAgain(foundAgain);
    showPhase(burnDonePhase(), 100);
    logLine(burnDoneLogLine());
    showAutoClosingSuccess(burnDonePhase(), burnSuccessMessage(foundAgain.has_value()));
}

void Workbench::failProgramming(const WriteFailure& failure, const std::optional<DeviceInfo>& foundAgain)
{
    rest();
    takeGadgetFoundAgain(foundAgain);
    showWriteFailure(failure);
}

void Workbench::showWriteFailure(const WriteFailure& failure)
{
    const auto texts = burnFailureTexts(failure);
    // The bar's phase has ended; the short form stays on the phase line until the next action.
    showPhase(texts.phase, 0);
    const auto details = QString::fromStdString(failure.details);
    logLine(burnFailureLogLine(texts));
    if (!details.trimmed().isEmpty())
        logLine(alertExcerpt(details));
    Alert alert { AlertStyle::critical, texts.headline, texts.gadget + texts.nextStep };
    alert.details = details;
    showAlert(alert);
}

void Workbench::takeGadgetFoundAgain(const std::optional<DeviceInfo>& foundAgain)
{
    // As the presence watch's silent scan: no phase, no alert.
    if (foundAgain)
        scanSucceeded(*foundAgain, false);
    else
        scanFailed({}, false);
}

void Workbench::burnTargetChanged(const std::optional<DeviceInfo>& current)
{
    rest();
    if (current) {
        device = current;
        refreshDevicePresentation();
        updateControlStates();
        showPhase(gadgetChangedPhase(), 0);
    } else {
        showGadgetGone();
    }
    logLine(gadgetChangedLogLine());
    showAlert({ AlertStyle::warning, gadgetChangedTitle(), gadgetChangedExplanation() });
}

void Workbench::showAutoClosingSuccess(const QString& title, const QString& message)
{
    showSelfClosingNotice(window_, title, message, timings.successNoticeLifetime);
}

} // namespace zt3
