#include "Workbench.h"

#include "ControlRules.h"
#include "ConversionJob.h"
#include "FramingJob.h"
#include "FramingMemory.h"
#include "Log.h"
#include "conversion/DecodedSource.h"
#include "core/ScreenProfile.h"
#include "texts/ShownName.h"
#include "texts/Texts.h"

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

void Workbench::choosePicture(QObject*)
{
    if (!acceptsNewMaterial())
        return;
    if (const auto source = chooseSourceFile(window_))
        openPicture(*source);
}

bool Workbench::acceptsNewMaterial() const
{
    return takesNewMaterial(activity_, openAlerts_ > 0);
}

bool Workbench::openPicture(const std::filesystem::path& source)
{
    if (!acceptsNewMaterial()) {
        noteRefusedMaterial();
        return false;
    }
    const auto ffmpeg = ffmpegPath();
    if (!ffmpeg) {
        showAlert({ AlertStyle::critical, missingFFmpegTitle(), missingFFmpegExplanation() });
        return true;
    }
    startConversion(source, *ffmpeg);
    return true;
}

void Workbench::noteRefusedMaterial()
{
    // Only the confirmation and an open alert get a note, instead of a second alert:
    // while a task runs, its phase line says why nothing new is taken.
    if (!window_)
        return;
    if (activity_ == Activity::confirming)
        showPhase(refusedWhileConfirmingPhase(), 0);
    else if (openAlerts_ > 0)
        showPhase(refusedWhileAlertPhase(), 0);
}

void Workbench::startConversion(const std::filesystem::path& source, const std::string& ffmpeg)
{
    preparedPath.reset();
    preparedFrameIntervalMs.reset();
    orientedPreviewPaths.clear();
    preparedName_.clear();
    decoded_.reset();
    // The old material's framing job may still be writing the old files; its outcome no
    // longer counts.
    if (framingJob_)
        framingJob_->deleteLater();
    framingJob_ = nullptr;
    burnAfterFraming_ = false;
    framing_ = {};
    showFramingChoices();
    // The old material is gone: its preview and its description go with it, so that a
    // failed conversion leaves no line describing a file that is no longer prepared.
    if (window_) {
        window_->clearPreview();
        window_->clearMaterial();
    }

    moveTo(Activity::converting);
    showPhase(convertingPhase(), 3);
    logLine(conversionStartLogLine(QString::fromStdString(source.filename().string())));

    // The picture comes back framed as the user left it the last time, if it is the same
    // size; the key is made once so that remembering it later finds the same entry.
    const auto workspace = workspaceDirectory();
    materialKey_ = { std::filesystem::absolute(source).lexically_normal(), 0, 0 };
    auto framingFor = [workspace, key = materialKey_](const DecodedSource& decoded) {
        MaterialKey sized = key;
        sized.width = static_cast<int>(decoded.info.size.width);
        sized.height = static_cast<int>(decoded.info.size.height);
        return rememberedFraming(workspace, sized).value_or(Framing {});
    };
    auto* job = new ConversionJob({ source, workspace, ffmpeg, ScreenProfile::st7735_096, framingFor }, this);
    conversion_ = job;
    // Only the newest conversion's outcome counts.
    connect(job, &ConversionJob::finished, this, [this, job, source](const ConvertedMaterial& material) {
        job->deleteLater();
        if (job == conversion_)
            finishConversion(source, material);
    });
    connect(job, &ConversionJob::failed, this, [this, job](const QString& description, const QString& details) {
        job->deleteLater();
        if (job == conversion_)
            fail(description, details);
    });
    job->start();
}

void Workbench::finishConversion(const std::filesystem::path& source, const ConvertedMaterial& material)
{
    const auto& profile = ScreenProfile::st7735_096;
    preparedPath = material.raw;
    preparedName_ = shownFileName(source);
    preparedFrameIntervalMs = frameIntervalMs;
    previewPath = material.preview;
    orientedPreviewPaths = material.orientedPreviews;
    decoded_ = material.decoded;
    materialKey_.width = static_cast<int>(material.info.size.width);
    materialKey_.height = static_cast<int>(material.info.size.height);
    startFramingJob(material);
    showFramingChoices();
    applyPreviewOrientation();
    if (window_)
        window_->showMaterial(describe(source, *material.decoded, profile));
    rest();
    showPhase(convertedPhase(), 0);
    for (const auto& note : material.decoded->notes)
        logLine(conversionNoteText(note));
    logLine(conversionDoneLogLine(profile.frameCount, profile.width, profile.height, frameIntervalMs, framing_));
}

void Workbench::orientationChanged(QObject*)
{
    // The pop-up is disabled while busy; a choice that still arrives changes nothing that
    // a running task or the open confirmation has taken.
    if (isBusy(activity_))
        return;
    applyPreviewOrientation();
}

OrientationCompensation Workbench::selectedOrientation() const
{
    return orientationFromNumber(window_ ? window_->orientationIndex() : 0).value_or(OrientationCompensation::normal);
}

} // namespace zt3
