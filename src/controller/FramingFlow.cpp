#include "Workbench.h"

#include "ConversionJob.h"
#include "FramingJob.h"
#include "Log.h"
#include "conversion/DecodedSource.h"
#include "conversion/Transform.h"
#include "core/ScreenProfile.h"
#include "texts/Texts.h"
#include "ui/ScreenImages.h"

#include <algorithm>
#include <cmath>

namespace zt3 {

namespace {
    // One wheel notch, key press or zoom button zooms by a quarter.
    constexpr double zoomStep = 1.25;
    constexpr RGB8 black { 0, 0, 0 };
    constexpr RGB8 white { 255, 255, 255 };
}

bool Workbench::takesFraming() const
{
    // The controls are disabled while busy or without material; an input that still
    // arrives then changes nothing that a running task has taken.
    return !isBusy(activity_) && framingJob_ && window_;
}

void Workbench::startFramingJob(const ConvertedMaterial& material)
{
    MaterialFiles files { material.raw, material.preview, {} };
    for (const auto& [index, path] : material.orientedPreviews)
        if (const auto orientation = orientationFromNumber(index);
            orientation && *orientation != OrientationCompensation::normal)
            files.turnedPreviews[*orientation] = path;
    auto* job = new FramingJob(material.decoded, files, ScreenProfile::st7735_096, material.framing, material.rgb565, this);
    framingJob_ = job;
    framing_ = material.framing;
    connect(job, &FramingJob::framed, this, [this] { applyPreviewOrientation(); });
    connect(job, &FramingJob::written, this, &Workbench::framingWritten);
    connect(job, &FramingJob::failed, this, &Workbench::framingFailed);
}

void Workbench::scalingChanged(int index)
{
    if (!takesFraming())
        return;
    Framing chosen = framing_;
    chosen.scale = index == 1 ? ScaleFilter::smooth : ScaleFilter::nearest;
    reframeMaterial(chosen);
}

void Workbench::backgroundChanged(int index)
{
    if (!takesFraming())
        return;
    Framing chosen = framing_;
    if (index == 0)
        chosen.background = black;
    else if (index == 1)
        chosen.background = white;
    else if (const auto colour = chooseBackgroundColour(window_, otherBackground_.value_or(framing_.background)))
        otherBackground_ = chosen.background = *colour;
    // A cancelled dialog leaves the pop-up showing the colour in use. While the dialog was
    // open, other material may have come (a file handed over): the choice is then void.
    showFramingChoices();
    if (takesFraming())
        reframeMaterial(chosen);
}

void Workbench::ditherToggled(bool dither)
{
    if (!takesFraming())
        return;
    Framing chosen = framing_;
    chosen.dither = dither;
    reframeMaterial(chosen);
}

void Workbench::previewDragged(double dx, double dy)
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
    reframeMaterial(chosen);
}

void Workbench::previewZoomed(int steps)
{
    if (!takesFraming())
        return;
    Framing chosen = framing_;
    chosen.zoom = std::clamp(framing_.zoom * std::pow(zoomStep, steps), 1.0, maximumZoom);
    reframeMaterial(chosen);
}

void Workbench::wholePictureToggled(bool whole)
{
    if (!takesFraming())
        return;
    Framing chosen = framing_;
    chosen.fit = whole ? Fit::contain : Fit::cover;
    reframeMaterial(chosen);
}

void Workbench::resetFraming()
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
    reframeMaterial(chosen);
}

void Workbench::showFramingChoices()
{
    if (window_)
        window_->showFraming(framing_, otherBackground_);
}

void Workbench::reframeMaterial(const Framing& framing)
{
    if (framing == framing_)
        return;
    framing_ = framing;
    showFramingChoices();
    framingJob_->request(framing);
}

void Workbench::framingWritten(const Framing& framing)
{
    logLine(framingChangedLogLine(framing));
    // Losing the memory of a framing costs the user a drag the next time, not the work at
    // hand: it is logged, not shown.
    try {
        rememberFraming(workspaceDirectory(), materialKey_, framing);
    } catch (const std::exception& error) {
        logLine(errorLogLine(describe(error)));
    }
    if (burnAfterFraming_ && framingJob_->isSettled()) {
        burnAfterFraming_ = false;
        burn(window_);
    }
}

void Workbench::framingFailed(const QString& description, const QString& details)
{
    // The preview is back to what the files hold: so are the choices shown.
    burnAfterFraming_ = false;
    framing_ = framingJob_->shownFraming();
    showFramingChoices();
    fail(description, details);
}

void Workbench::applyPreviewOrientation()
{
    if (!framingJob_ || !window_)
        return;
    const auto& profile = ScreenProfile::st7735_096;
    std::string turned;
    transformRGB565InMemory(framingJob_->shownImage(), turned, selectedOrientation(), profile);
    window_->showPreviewFrames(screenImages(turned, profile));
}

} // namespace zt3
