#include "FramingFlow.h"

#include "ConversionJob.h"
#include "FramingJob.h"
#include "Log.h"
#include "WorkbenchCore.h"
#include "WorkbenchSetup.h"
#include "conversion/DecodedSource.h"
#include "conversion/Transform.h"
#include "core/ScreenProfile.h"
#include "devicelink/Discovery.h"
#include "texts/Texts.h"
#include "ui/MainWindow.h"
#include "ui/ScreenImages.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zt3 {

namespace {
    // One wheel notch, key press or zoom button zooms by a quarter.
    constexpr double zoomStep = 1.25;
    constexpr RGB8 black { 0, 0, 0 };
    constexpr RGB8 white { 255, 255, 255 };
}

FramingFlow::FramingFlow(WorkbenchCore& core, QObject* parent)
    : QObject(parent)
    , core_(core)
{
}

bool FramingFlow::takesFraming() const
{
    // The controls are disabled while busy or without material; an input that still
    // arrives then changes nothing that a running task has taken.
    return !isBusy(core_.activity()) && job_ && core_.window();
}

bool FramingFlow::isSettled() const
{
    return !job_ || job_->isSettled();
}

void FramingFlow::whenSettled(std::function<void()> then)
{
    whenSettled_ = std::move(then);
}

void FramingFlow::reset(const MaterialKey& key)
{
    decoded_.reset();
    // The old material's framing job may still be writing the old files; its outcome no
    // longer counts.
    if (job_)
        job_->deleteLater();
    job_ = nullptr;
    whenSettled_ = {};
    framing_ = {};
    showChoices();
    key_ = key;
}

void FramingFlow::take(const ConvertedMaterial& material)
{
    decoded_ = material.decoded;
    key_.width = static_cast<int>(material.info.size.width);
    key_.height = static_cast<int>(material.info.size.height);
    MaterialFiles files { material.raw, material.preview, {} };
    for (const auto& [index, path] : material.orientedPreviews)
        if (const auto orientation = orientationFromNumber(index);
            orientation && *orientation != OrientationCompensation::normal)
            files.turnedPreviews[*orientation] = path;
    auto* job = new FramingJob(material.decoded, files, ScreenProfile::st7735_096, material.framing, material.rgb565, this);
    job_ = job;
    framing_ = material.framing;
    connect(job, &FramingJob::framed, this, [this] { applyPreviewOrientation(); });
    connect(job, &FramingJob::written, this, &FramingFlow::written);
    connect(job, &FramingJob::failed, this, &FramingFlow::failed);
    showChoices();
    applyPreviewOrientation();
}

void FramingFlow::scalingChanged(int index)
{
    if (!takesFraming())
        return;
    Framing chosen = framing_;
    chosen.scale = index == 1 ? ScaleFilter::smooth : ScaleFilter::nearest;
    reframe(chosen);
}

void FramingFlow::backgroundChanged(int index)
{
    if (!takesFraming())
        return;
    Framing chosen = framing_;
    if (index == 2)
        return askForOtherBackground(chosen);
    chosen.background = index == 0 ? black : white;
    showChoices();
    reframe(chosen);
}

void FramingFlow::askForOtherBackground(Framing chosen)
{
    const auto current = otherBackground_.value_or(framing_.background);
    core_.setup().chooseBackgroundColour(core_.window(), current,
        [self = QPointer<FramingFlow>(this), chosen](const std::optional<RGB8>& colour) mutable {
            if (!self)
                return;
            if (colour)
                self->otherBackground_ = chosen.background = *colour;
            // A cancelled dialog leaves the pop-up showing the colour in use. While the
            // dialog was open, other material may have come (a file handed over): the
            // choice is then void.
            self->showChoices();
            if (self->takesFraming())
                self->reframe(chosen);
        });
}

void FramingFlow::ditherToggled(bool dither)
{
    if (!takesFraming())
        return;
    Framing chosen = framing_;
    chosen.dither = dither;
    reframe(chosen);
}

void FramingFlow::previewDragged(double dx, double dy)
{
    if (!takesFraming() || decoded_->pictures.empty())
        return;
    const auto& profile = ScreenProfile::st7735_096;
    const auto& picture = decoded_->pictures.front();
    const double width = picture.width;
    const double height = picture.height;
    // The picture follows the pointer, so the window moves the other way, by the same
    // part of itself. The focus is then the centre of the window as it was kept inside,
    // so that dragging back moves it at once.
    Framing chosen = framing_;
    const auto before = cropWindow(width, height, framing_, profile);
    chosen.focusX = std::clamp((before.x + before.width * (0.5 - dx)) / width, 0.0, 1.0);
    chosen.focusY = std::clamp((before.y + before.height * (0.5 - dy)) / height, 0.0, 1.0);
    const auto after = cropWindow(width, height, chosen, profile);
    chosen.focusX = std::clamp((after.x + after.width / 2) / width, 0.0, 1.0);
    chosen.focusY = std::clamp((after.y + after.height / 2) / height, 0.0, 1.0);
    reframe(chosen);
}

void FramingFlow::previewZoomed(int steps)
{
    if (!takesFraming())
        return;
    Framing chosen = framing_;
    chosen.zoom = std::clamp(framing_.zoom * std::pow(zoomStep, steps), 1.0, maximumZoom);
    reframe(chosen);
}

void FramingFlow::wholePictureToggled(bool whole)
{
    if (!takesFraming())
        return;
    Framing chosen = framing_;
    chosen.fit = whole ? Fit::contain : Fit::cover;
    // Contain's base holds the whole picture; a zoom left from before would cut a part of
    // it out again. The picture comes whole, centred; zooming in from there is the user's.
    if (whole) {
        chosen.zoom = 1.0;
        chosen.focusX = 0.5;
        chosen.focusY = 0.5;
    }
    reframe(chosen);
}

void FramingFlow::resetFraming()
{
    if (!takesFraming())
        return;
    // Back to the centred cover-crop; scaling, background and dithering are choices of
    // their own and stay.
    Framing chosen = framing_;
    chosen.fit = Fit::cover;
    chosen.zoom = 1.0;
    chosen.focusX = 0.5;
    chosen.focusY = 0.5;
    reframe(chosen);
}

void FramingFlow::showChoices()
{
    if (auto* window = core_.window())
        window->showFraming(framing_, otherBackground_);
}

void FramingFlow::reframe(const Framing& framing)
{
    if (framing == framing_)
        return;
    framing_ = framing;
    showChoices();
    job_->request(framing);
}

void FramingFlow::written(const Framing& framing)
{
    logLine(framingChangedLogLine(framing));
    // Losing the memory of a framing costs the user a drag the next time, not the work at
    // hand: it is logged, not shown.
    // The memory is no part of the material's set of files: it is read only when a picture
    // is opened again, which makes a new set from the source. A kill before it is written
    // leaves the files whole at the new framing and the memory at the one before, each
    // sound on its own.
    try {
        rememberFraming(workspaceDirectory(), key_, framing);
    } catch (const std::exception& error) {
        logLine(errorLogLine(describe(error)));
    }
    if (whenSettled_ && job_->isSettled())
        std::exchange(whenSettled_, {})();
}

void FramingFlow::failed(const QString& description, const QString& details)
{
    // The preview is back to what the files hold: so are the choices shown.
    whenSettled_ = {};
    framing_ = job_->shownFraming();
    showChoices();
    // A write that was still due when other material began converting: the files and
    // the preview hold the framing before it, and the conversion, which keeps the
    // workbench busy and ends on its own, is not cut short. The log says what was lost.
    if (core_.activity() == Activity::converting) {
        logLine(errorLogLine(alertExcerpt(description)));
        return;
    }
    core_.fail(description, details);
}

void FramingFlow::applyPreviewOrientation()
{
    auto* window = core_.window();
    if (!job_ || !window)
        return;
    const auto& profile = ScreenProfile::st7735_096;
    std::string turned;
    transformRGB565InMemory(job_->shownImage(), turned, selectedOrientation(window), profile);
    window->showPreviewFrames(screenImages(turned, profile));
}

} // namespace zt3
