#include "Workbench.h"

#include "conversion/DecodedSource.h"
#include "conversion/FrameRendering.h"
#include "conversion/Preparation.h"
#include "core/ScreenProfile.h"

namespace zt3 {

namespace {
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

void Workbench::scalingChanged(QObject*)
{
    // Disabled while busy or without material; a choice that still arrives then changes
    // nothing that a running task has taken.
    if (isBusy(activity_) || !decoded_ || !window)
        return;
    const auto scale = window->scalingIndex() == 1 ? ScaleFilter::smooth : ScaleFilter::nearest;
    if (scale == framing_.scale)
        return;
    Framing chosen = framing_;
    chosen.scale = scale;
    // A failed rewrite leaves the files as they were (all or none), so the choice shown
    // goes back to the one they were made with.
    if (!reframeMaterial(chosen))
        window->selectScaling(framing_.scale == ScaleFilter::smooth ? 1 : 0);
}

bool Workbench::reframeMaterial(const Framing& framing)
{
    // The working pictures are already decoded: framing them is quick enough to do here,
    // and the files the burn sends are the ones the preview shows.
    const auto& profile = ScreenProfile::st7735_096;
    try {
        const auto rgb565 = frameAnimation(*decoded_, framing, profile);
        writeAnimationFiles(rgb565, *preparedPath, *previewPath, profile, turnedPreviews(orientedPreviewPaths));
    } catch (const std::exception& error) {
        fail(error);
        return false;
    }
    framing_ = framing;
    applyPreviewOrientation();
    return true;
}

} // namespace zt3
