#include "Workbench.h"

#include "conversion/DecodedSource.h"
#include "conversion/FrameRendering.h"
#include "conversion/Preparation.h"
#include "core/ScreenProfile.h"

#include <algorithm>
#include <cmath>

namespace zt3 {

namespace {
    // One wheel notch or key press zooms by a quarter.
    constexpr double zoomStep = 1.25;

    std::map<OrientationCompensation, std::filesystem::path> turnedPreviews(
        const std::map<int, std::filesystem::path>& orientedPreviews)
    {
        std::map<OrientationCompensation, std::filesystem::path> turned;
        for (const auto& [index, path] : orientedPreviews)
            if (const auto orientation = orientationFromNumber(index);
                orientation && *orientation != OrientationCompensation::normal)
                turned[*orientation] = path;
        return turned;
    }
}

bool Workbench::takesFraming() const
{
    // The controls are disabled while busy or without material; an input that still
    // arrives then changes nothing that a running task has taken.
    return !isBusy(activity_) && decoded_ && window && preparedPath && previewPath;
}

void Workbench::scalingChanged(QObject*)
{
    if (!takesFraming())
        return;
    Framing chosen = framing_;
    chosen.scale = window->scalingIndex() == 1 ? ScaleFilter::smooth : ScaleFilter::nearest;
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
    if (chosen != framing_)
        reframeMaterial(chosen);
}

void Workbench::previewZoomed(int steps)
{
    if (!takesFraming())
        return;
    Framing chosen = framing_;
    chosen.zoom = std::clamp(framing_.zoom * std::pow(zoomStep, steps), 1.0, maximumZoom);
    if (chosen != framing_)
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
    // Back to the centred cover-crop; the scaling is a choice of its own and stays.
    Framing chosen = framing_;
    chosen.fit = Fit::cover;
    chosen.zoom = 1.0;
    chosen.focusX = 0.5;
    chosen.focusY = 0.5;
    reframeMaterial(chosen);
}

void Workbench::showFramingChoices()
{
    if (!window)
        return;
    window->selectScaling(framing_.scale == ScaleFilter::smooth ? 1 : 0);
    window->showWholePicture(framing_.fit == Fit::contain);
}

bool Workbench::reframeMaterial(const Framing& framing)
{
    if (framing == framing_)
        return true;
    // The working pictures are already decoded: framing them is quick enough to do here,
    // and the files the burn sends are the ones the preview shows.
    const auto& profile = ScreenProfile::st7735_096;
    try {
        const auto rgb565 = frameAnimation(*decoded_, framing, profile);
        writeAnimationFiles(rgb565, *preparedPath, *previewPath, profile, turnedPreviews(orientedPreviewPaths));
    } catch (const std::exception& error) {
        // The files are as they were (all or none): so are the choices shown.
        showFramingChoices();
        fail(error);
        return false;
    }
    framing_ = framing;
    showFramingChoices();
    applyPreviewOrientation();
    return true;
}

} // namespace zt3
