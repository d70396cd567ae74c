#include "Preparation.h"

#include "DecodedSource.h"
#include "FrameRendering.h"
#include "PreviewEncoding.h"
#include "Transform.h"
#include "core/AppError.h"
#include "core/FileIO.h"

namespace zt3 {

namespace {
    std::vector<std::filesystem::path> outputsOf(const std::filesystem::path& raw, const std::filesystem::path& preview,
        const std::map<OrientationCompensation, std::filesystem::path>& orientedPreviews)
    {
        std::vector<std::filesystem::path> outputs { raw, preview };
        for (const auto& [orientation, path] : orientedPreviews)
            outputs.push_back(std::filesystem::absolute(path));
        return outputs;
    }
}

void writeAnimationFiles(const std::string& rgb565, const std::filesystem::path& rawURL,
    const std::filesystem::path& previewURL, const ScreenProfile& profile,
    const std::map<OrientationCompensation, std::filesystem::path>& orientedPreviews)
{
    const auto raw = std::filesystem::absolute(rawURL);
    atomicWriteFile(raw, rgb565);
    const auto writtenSize = std::filesystem::file_size(raw);
    if (writtenSize != static_cast<std::uintmax_t>(profile.byteCount()))
        throw AppError(ErrorKind::resultLength,
            { .numbers = { profile.byteCount(), static_cast<std::int64_t>(writtenSize) } });

    // Every preview is made from the raw image, so it shows the gadget's colours; the
    // turned ones are the same frames turned by the transform that the burn applies.
    const auto palettes = framePalettes(rgb565, profile);
    writePreviewGIF(rgb565, palettes, std::filesystem::absolute(previewURL), profile, PreviewRole::shown);
    for (const auto& [orientation, path] : orientedPreviews) {
        std::string turned;
        transformRGB565InMemory(rgb565, turned, orientation, profile);
        writePreviewGIF(turned, palettes, std::filesystem::absolute(path), profile, PreviewRole::oriented);
    }
}

PreparedMedia prepareFramedMedia(const std::filesystem::path& sourceURL, const std::filesystem::path& rawURL,
    const std::filesystem::path& previewURL, const std::string& ffmpegPath, const ScreenProfile& profile,
    const std::map<OrientationCompensation, std::filesystem::path>& orientedPreviews, const Framing& framing)
{
    // ffmpeg is handed absolute paths only, so that no file name can read as an option
    // ("-name.gif"); the file protocol keeps "http:..." a file name.
    const auto raw = std::filesystem::absolute(rawURL);
    const auto preview = std::filesystem::absolute(previewURL);
    // The plain framing of an opaque picture needs no working pictures.
    const auto wanted = keepsDefaultGeometry(framing) ? WorkingPictures::whenTransparent : WorkingPictures::always;
    const DecodedSource decoded = decodeSource(
        sourceURL, ffmpegPath, profile, raw.parent_path(), outputsOf(raw, preview, orientedPreviews), wanted);
    writeAnimationFiles(frameAnimation(decoded, framing, profile), raw, preview, profile, orientedPreviews);
    return { decoded.info, decoded.notes };
}

PictureInfo prepareMediaFiles(const std::filesystem::path& sourceURL, const std::filesystem::path& rawURL,
    const std::filesystem::path& previewURL, const std::string& ffmpegPath, const ScreenProfile& profile,
    const std::map<OrientationCompensation, std::filesystem::path>& orientedPreviews)
{
    return prepareFramedMedia(sourceURL, rawURL, previewURL, ffmpegPath, profile, orientedPreviews, Framing {}).info;
}

} // namespace zt3
