#include "BurnFlow.h"

#include "BurnJob.h"
#include "ControlRules.h"
#include "DeviceFlow.h"
#include "EarlierWrite.h"
#include "FramingFlow.h"
#include "Log.h"
#include "MaterialFlow.h"
#include "WorkbenchCore.h"
#include "WorkbenchSetup.h"
#include "conversion/DecodedSource.h"
#include "texts/Texts.h"
#include "devicelink/ConfirmedGadget.h"
#include "devicelink/Discovery.h"
#include "devicelink/WriteOutcome.h"
#include "ui/MainWindow.h"

namespace zt3 {

namespace {
    // Names the picture, what its file lacks, the orientation and how the write is checked,
    // so that the user sees what will be written and what will be known of it.
    Alert confirmation(const QString& materialName, const std::optional<SourceDamage>& damage,
        OrientationCompensation orientation, WriteCheck check)
    {
        Alert alert { AlertStyle::warning, burnConfirmationTitle(),
            burnConfirmationText(materialName, orientationLabel(orientation), check, damage),
            { proceedButtonTitle(), cancelButtonTitle() } };
        // Overwriting the flash is never what Return does: proceeding takes a choice of its own.
        alert.defaultButton = 1;
        return alert;
    }

    // The bar while the tool writes: 5 for the preparation, the rest for its percentage.
    double writeProgress(double percent)
    {
        return 5 + (percent * 95) / 100;
    }
}

BurnFlow::BurnFlow(WorkbenchCore& core, DeviceFlow& device, const MaterialFlow& material, FramingFlow& framing,
    const EarlierWrite& earlierWrite, QObject* parent)
    : QObject(parent)
    , core_(core)
    , device_(device)
    , material_(material)
    , framing_(framing)
    , earlierWrite_(earlierWrite)
{
    connect(&device_, &DeviceFlow::gadgetLost, this, &BurnFlow::confirmedGadgetLost);
}

void BurnFlow::burn()
{
    const auto activity = core_.activity();
    if (activity != Activity::idle && activity != Activity::scanning)
        return;
    // The button is off meanwhile; the tool would refuse the write anyway.
    if (earlierWrite_.runs())
        return;
    // The files lag behind the preview while a framing is made or written: the burn goes
    // on once they hold what the preview shows, never before.
    if (!framing_.isSettled()) {
        framing_.whenSettled([this] { burn(); });
        return;
    }
    const auto& prepared = material_.prepared();
    const auto& device = device_.device();
    if (const auto reason = burnRefusal(device, prepared.path.has_value())) {
        core_.showAlert({ AlertStyle::warning, burnNotYetTitle(), *reason });
        return;
    }
    // What the confirmation names is what is written: taken now, and no new material
    // comes in while the confirmation is open.
    confirm({ *device, *prepared.path, selectedOrientation(core_.window()), prepared.frameIntervalMs,
        selectedWriteCheck(core_.window()) });
}

void BurnFlow::confirm(const Confirmed& burn)
{
    core_.moveTo(Activity::confirming);
    const auto& decoded = material_.prepared().decoded;
    const auto damage = decoded ? sourceDamageIn(decoded->notes) : std::nullopt;
    auto question = confirmation(material_.prepared().name, damage, burn.orientation, burn.check);
    confirmation_ = new QObject(this);
    question.closesWith = confirmation_;
    core_.ask(question, [this, burn](int answer) {
        if (confirmation_)
            confirmation_->deleteLater();
        if (answer != 0)
            return core_.rest();
        // The presence watch goes on while the confirmation is open: the burn goes to the
        // gadget it was shown for, or nowhere.
        if (!isConfirmedGadget(burn.gadget, device_.device()))
            return targetChanged(device_.device());
        startProgramming(burn);
    });
}

void BurnFlow::startProgramming(const Confirmed& burn)
{
    DeviceToolCommand tool;
    try {
        tool = core_.setup().findDeviceTool();
    } catch (const std::exception& error) {
        return core_.failKeepingProgress(describe(error));
    }
    core_.moveTo(Activity::burning);
    core_.showPhase(burnPreparingPhase(), 0);
    auto* job = new BurnJob({ burn.gadget, burn.material, burn.orientation, ScreenProfile::st7735_096,
                                burn.frameIntervalMs, tool, workspaceDirectory(),
                                core_.setup().deviceToolTimeouts.writeStall, burn.check },
        this);
    const auto check = burn.check;
    connect(job, &BurnJob::progressed, this, [this, check](double percent) { showProgress(check, percent); });
    connect(job, &BurnJob::finished, this, [this, job, check](const std::optional<DeviceInfo>& foundAgain) {
        job->deleteLater();
        finishProgramming(check, foundAgain);
    });
    connect(job, &BurnJob::writeFailed, this,
        [this, job](const WriteFailure& failure, const std::optional<DeviceInfo>& foundAgain) {
            job->deleteLater();
            failProgramming(failure, foundAgain);
        });
    connect(job, &BurnJob::failed, this, [this, job](const QString& description) {
        job->deleteLater();
        core_.failKeepingProgress(description);
    });
    connect(job, &BurnJob::gadgetChanged, this, [this, job](const std::optional<DeviceInfo>& current) {
        job->deleteLater();
        targetChanged(current);
    });
    job->start();
}

void BurnFlow::showProgress(WriteCheck check, double percent)
{
    core_.showPhase(burnWritingPhase(check, percent), writeProgress(percent));
}

void BurnFlow::finishProgramming(WriteCheck check, const std::optional<DeviceInfo>& foundAgain)
{
    core_.rest();
    device_.takeFoundAfterWrite(foundAgain);
    core_.showPhase(burnDonePhase(), 100);
    // The phase line changes out of the focus, where a screen reader does not read it.
    if (auto* window = core_.window())
        window->announce(burnDoneAnnouncement());
    logLine(burnDoneLogLine(check));
    core_.showAutoClosingSuccess(burnDonePhase(), burnSuccessMessage(foundAgain.has_value(), check));
}

void BurnFlow::failProgramming(const WriteFailure& failure, const std::optional<DeviceInfo>& foundAgain)
{
    core_.rest();
    device_.takeFoundAfterWrite(foundAgain);
    showWriteFailure(failure);
}

void BurnFlow::showWriteFailure(const WriteFailure& failure)
{
    const auto texts = burnFailureTexts(failure);
    // The short form stays on the phase line until the next action, beside the bar where
    // the write stopped (its percentage is the phase's), or as it was when none was written.
    core_.showPhase(texts.phase, failure.percent ? writeProgress(*failure.percent) : core_.progress());
    const auto details = QString::fromStdString(failure.details);
    logLine(burnFailureLogLine(texts));
    if (!details.trimmed().isEmpty())
        logLine(alertExcerpt(details));
    Alert alert { AlertStyle::critical, texts.headline, texts.gadget + texts.nextStep };
    alert.details = details;
    core_.showAlert(alert);
}

void BurnFlow::confirmedGadgetLost()
{
    if (core_.activity() != Activity::confirming || !confirmation_)
        return;
    // The confirmation names a gadget that is no longer there: it closes, unanswered.
    delete confirmation_;
    core_.rest();
    tellGadgetGone();
}

void BurnFlow::targetChanged(const std::optional<DeviceInfo>& current)
{
    core_.rest();
    device_.takeChangedGadget(current);
    if (!current)
        return tellGadgetGone();
    logLine(gadgetChangedLogLine());
    core_.showAlert({ AlertStyle::warning, gadgetChangedTitle(), gadgetChangedExplanation() });
}

void BurnFlow::tellGadgetGone()
{
    core_.showPhase(gadgetGoneBeforeBurnPhase(), 0);
    logLine(gadgetGoneBeforeBurnLogLine());
    core_.showAlert({ AlertStyle::warning, gadgetGoneBeforeBurnTitle(), gadgetGoneBeforeBurnExplanation() });
}

} // namespace zt3
