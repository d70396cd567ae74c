#include "MaterialFlow.h"

#include "ControlRules.h"
#include "ConversionJob.h"
#include "FramingFlow.h"
#include "FramingMemory.h"
#include "Log.h"
#include "WorkbenchCore.h"
#include "WorkbenchSetup.h"
#include "conversion/DecodedSource.h"
#include "core/ScreenProfile.h"
#include "devicelink/Discovery.h"
#include "texts/ShownName.h"
#include "texts/Texts.h"
#include "ui/MainWindow.h"

#include <utility>

namespace zt3 {

namespace {
    constexpr long long frameIntervalMs = 100;

    QString shownFileName(const std::filesystem::path& source)
    {
        return shownName(QString::fromStdString(source.filename().string()));
    }

    QString describe(const std::filesystem::path& source, const DecodedSource& decoded, const ScreenProfile& profile)
    {
        const PictureInfo& info = decoded.info;
        const QString kind = info.isAnimated
            ? animatedMaterialKind(decoded.format == MediaFormat::gif, static_cast<long long>(info.frameCount),
                info.duration)
            : stillMaterialKind(profile.frameCount);
        const QString summary = materialSummary(shownFileName(source), info.size.width, info.size.height,
            kind, profile.frameCount, profile.width, profile.height, frameIntervalMs, profile.byteCount());
        // What a damaged file lacks stays in view under the summary.
        const auto damage = sourceDamageIn(decoded.notes);
        return damage ? summary + QLatin1Char('\n') + sourceDamageText(*damage) : summary;
    }
}

MaterialFlow::MaterialFlow(WorkbenchCore& core, FramingFlow& framing, QObject* parent)
    : QObject(parent)
    , core_(core)
    , framing_(framing)
{
}

MaterialFlow::~MaterialFlow()
{
    if (conversion_)
        conversion_->cancel();
}

void MaterialFlow::choose()
{
    if (!acceptsNew())
        return;
    core_.setup().chooseSourceFile(
        core_.window(), [self = QPointer<MaterialFlow>(this)](const std::optional<std::filesystem::path>& source) {
            if (self && source)
                self->open(*source);
        });
}

bool MaterialFlow::acceptsNew() const
{
    return takesNewMaterial(core_.activity(), core_.alertIsOpen());
}

bool MaterialFlow::keepForLater(const std::filesystem::path& source)
{
    if (!keepsHandedMaterial(core_.activity(), core_.alertIsOpen()))
        return false;
    waiting_ = source;
    return true;
}

void MaterialFlow::openWaiting()
{
    if (waiting_ && acceptsNew())
        open(*std::exchange(waiting_, std::nullopt));
}

bool MaterialFlow::open(const std::filesystem::path& source)
{
    if (!acceptsNew()) {
        noteRefused();
        return false;
    }
    const auto ffmpeg = core_.setup().findFFmpeg();
    if (!ffmpeg) {
        core_.showAlert({ AlertStyle::critical, missingFFmpegTitle(), missingFFmpegExplanation() });
        return true;
    }
    startConversion(source, *ffmpeg);
    return true;
}

void MaterialFlow::noteRefused()
{
    // Only the confirmation and an open alert get a note, instead of a second alert:
    // while a task runs, its phase line says why nothing new is taken.
    if (!core_.window())
        return;
    if (core_.activity() == Activity::confirming)
        core_.showPhase(refusedWhileConfirmingPhase(), 0);
    else if (core_.alertIsOpen())
        core_.showPhase(refusedWhileAlertPhase(), 0);
}

void MaterialFlow::startConversion(const std::filesystem::path& source, const std::string& ffmpeg)
{
    // The material in use, its framing, preview and lines stay until this conversion
    // succeeds; while it runs, the busy state keeps them from being changed or burned.
    // The picture comes back framed as the user left it the last time, if it is the same
    // size; the key is made once so that remembering it later finds the same entry.
    const MaterialKey key { std::filesystem::absolute(source).lexically_normal(), 0, 0 };

    core_.moveTo(Activity::converting);
    core_.showPhase(convertingPhase(), 3);
    logLine(conversionStartLogLine(QString::fromStdString(source.filename().string())));

    const auto workspace = workspaceDirectory();
    auto framingFor = [workspace, key](const DecodedSource& decoded) {
        MaterialKey sized = key;
        sized.width = static_cast<int>(decoded.info.size.width);
        sized.height = static_cast<int>(decoded.info.size.height);
        return rememberedFraming(workspace, sized).value_or(Framing {});
    };
    auto* job = new ConversionJob({ source, workspace, ffmpeg, ScreenProfile::st7735_096, framingFor }, this);
    conversion_ = job;
    // Only the newest conversion's outcome counts.
    connect(job, &ConversionJob::finished, this, [this, job, source, key](const ConvertedMaterial& material) {
        job->deleteLater();
        if (job == conversion_)
            finishConversion(source, key, material);
    });
    connect(job, &ConversionJob::failed, this,
        [this, job, source](const QString& description, const QString& details) {
            job->deleteLater();
            if (job == conversion_)
                core_.failOpening(shownFileName(source), description, details);
        });
    job->start();
}

void MaterialFlow::finishConversion(
    const std::filesystem::path& source, const MaterialKey& key, const ConvertedMaterial& material)
{
    const auto& profile = ScreenProfile::st7735_096;
    framing_.reset(key);
    prepared_.path = material.raw;
    prepared_.name = shownFileName(source);
    prepared_.frameIntervalMs = frameIntervalMs;
    prepared_.previewPath = material.preview;
    prepared_.orientedPreviewPaths = material.orientedPreviews;
    prepared_.decoded = material.decoded;
    framing_.take(material);
    if (auto* window = core_.window())
        window->showMaterial(describe(source, *material.decoded, profile));
    core_.rest();
    core_.showPhase(convertedPhase(), 0);
    // The phase line changes out of the focus, where a screen reader does not read it.
    if (auto* window = core_.window())
        window->announce(convertedPhase());
    for (const auto& note : material.decoded->notes)
        logLine(conversionNoteText(note));
    logLine(conversionDoneLogLine(profile.frameCount, profile.width, profile.height, frameIntervalMs, framing_.framing()));
}

void MaterialFlow::orientationChanged()
{
    // The pop-up is disabled while busy; a choice that still arrives changes nothing that
    // a running task or the open confirmation has taken.
    if (isBusy(core_.activity()))
        return;
    framing_.applyPreviewOrientation();
}

void MaterialFlow::askToLeaveConversion(std::function<void()> left)
{
    // Keeping the conversion is the default: Return must not throw one away.
    constexpr int stopAndQuit = 1;
    const Alert alert { AlertStyle::warning, conversionBusyTitle(), conversionBusyText(),
        { keepConvertingButton(), stopAndQuitButton() }, 0 };
    core_.ask(alert, [this, left = std::move(left)](int answer) {
        if (answer != stopAndQuit)
            return;
        // The conversion may have ended while the alert was open; leaving still stands.
        stopConversion();
        left();
    });
}

void MaterialFlow::stopConversion()
{
    if (!conversion_)
        return;
    // The job kills ffmpeg and removes what the conversion made on its own thread; the
    // application waits for that thread before it ends.
    conversion_->cancel();
    conversion_ = nullptr;
    waiting_.reset();
    if (core_.activity() == Activity::converting)
        core_.rest();
}

} // namespace zt3
