/*
 * Turns a source picture into the gadget's files: the raw RGB565 frames, a GIF preview, and one
 * turned GIF preview for each orientation asked for. Every path is made absolute and handed to an
 * OutputCommit first. The source is then measured and decoded, a framing is chosen from what was
 * decoded, and the frames are rendered to RGB565. Each output is staged and checked, raw first,
 * and the commit comes last, with the stop token checked between these stages. Each of the simpler
 * entry points fills in defaults and calls the full prepareKeptMedia.
 */
#include "Preparation.h"

#include "ConversionCancelled.h"
#include "DecodedSource.h"
#include "FrameRendering.h"
#include "MeasuredSource.h"
#include "PreviewEncoding.h"
#include "Transform.h"
#include "core/AppError.h"
#include "core/OutputCommit.h"

#include <system_error>
#include <vector>

namespace zt3 {

namespace {
    std::vector<std::filesystem::path> outputsOf(const std::filesystem::path& raw, const std::filesystem::path& preview,
        const std::map<OrientationCompensation, std::filesystem::path>& orientedPreviews)
    {
        // Raw first, then the preview, then the turned previews in the map's key order; the same
        // list goes to the OutputCommit and to decoding.
        std::vector<std::filesystem::path> outputs { raw, preview };
        for (const auto& [orientation, path] : orientedPreviews)
            outputs.push_back(std::filesystem::absolute(path));
        return outputs;
    }

    // Every preview is made from the raw image, so it shows the gadget's colours; the
    // turned ones are the same frames turned by the transform that the burn applies.
    void stagePreviews(OutputCommit& outputs, const std::string& rgb565, const std::filesystem::path& preview,
        const std::map<OrientationCompensation, std::filesystem::path>& orientedPreviews, const ScreenProfile& profile)
    {
        // The palettes are computed once from the unturned frames and reused for every preview,
        // the turned ones included.
        const auto palettes = framePalettes(rgb565, profile);
        const auto stage = [&](const std::filesystem::path& target, const std::string& image, PreviewRole role) {
            try {
                outputs.stage(target, encodePreviewGIF(image, palettes, profile));
            } catch (const std::system_error& error) {
                throw AppError(role == PreviewRole::shown ? ErrorKind::previewNotWritten : ErrorKind::orientedPreviewNotWritten,
                    { .numbers = { error.code().value() }, .texts = { target.string() } });
            }
            // Each preview is checked as soon as it is staged, so an incomplete one stops the work
            // before later previews are written.
            requireCompletePreview(outputs.stagedFile(target), target, profile, role);
        };
        stage(preview, rgb565, PreviewRole::shown);
        for (const auto& [orientation, path] : orientedPreviews) {
            std::string turned;
            // `turned` is a fresh string for each orientation, filled from the unturned frames.
            transformRGB565InMemory(rgb565, turned, orientation, profile);
            stage(std::filesystem::absolute(path), turned, PreviewRole::oriented);
        }
    }

    void stageRaw(OutputCommit& outputs, const std::filesystem::path& raw, const std::string& rgb565,
        const ScreenProfile& profile)
    {
        outputs.stage(raw, rgb565);
        // The size is read back from the staged file rather than from the string, so a short write
        // is caught before any preview is staged.
        const auto writtenSize = std::filesystem::file_size(outputs.stagedFile(raw));
        if (writtenSize != static_cast<std::uintmax_t>(profile.byteCount()))
            throw AppError(ErrorKind::resultLength,
                { .numbers = { profile.byteCount(), static_cast<std::int64_t>(writtenSize) } });
    }

    void stageAnimationFiles(OutputCommit& outputs, const std::string& rgb565, const std::filesystem::path& raw,
        const std::filesystem::path& preview, const ScreenProfile& profile,
        const std::map<OrientationCompensation, std::filesystem::path>& orientedPreviews)
    {
        // The raw file goes first, so a wrong length stops the work before any GIF is encoded.
        stageRaw(outputs, raw, rgb565, profile);
        stagePreviews(outputs, rgb565, preview, orientedPreviews, profile);
    }
}

void writeAnimationFiles(const std::string& rgb565, const std::filesystem::path& rawURL,
    const std::filesystem::path& previewURL, const ScreenProfile& profile,
    const std::map<OrientationCompensation, std::filesystem::path>& orientedPreviews)
{
    // Used when the frames are already rendered: there is no decoding and no stop check, only
    // staging and commit.
    const auto raw = std::filesystem::absolute(rawURL);
    const auto preview = std::filesystem::absolute(previewURL);
    OutputCommit outputs(outputsOf(raw, preview, orientedPreviews));
    stageAnimationFiles(outputs, rgb565, raw, preview, profile, orientedPreviews);
    // An exception while staging leaves this line unreached, so nothing is committed.
    outputs.commit();
}

DecodedSource prepareKeptMedia(const std::filesystem::path& sourceURL, const std::filesystem::path& rawURL,
    const std::filesystem::path& previewURL, const std::string& ffmpegPath, const ScreenProfile& profile,
    const std::map<OrientationCompensation, std::filesystem::path>& orientedPreviews, const Framing& framing,
    PicturesFor wanted, std::stop_token stop)
{
    // Whatever is stored in `chosen` is discarded; the lambda returns the given framing whatever
    // was decoded.
    Framing chosen;
    return prepareKeptMedia(sourceURL, rawURL, previewURL, ffmpegPath, profile, orientedPreviews,
        [&framing](const DecodedSource&) { return framing; }, chosen, wanted, std::move(stop));
}

DecodedSource prepareKeptMedia(const std::filesystem::path& sourceURL, const std::filesystem::path& rawURL,
    const std::filesystem::path& previewURL, const std::string& ffmpegPath, const ScreenProfile& profile,
    const std::map<OrientationCompensation, std::filesystem::path>& orientedPreviews,
    const std::function<Framing(const DecodedSource&)>& chooseFraming, Framing& chosen, PicturesFor wanted,
    std::stop_token stop, const ConversionAllowances& allowances)
{
    // ffmpeg is handed absolute paths only, so that no file name can read as an option
    // ("-name.gif"). Every output is checked before any work, and all of them replace
    // what was there only once every one is complete.
    const auto raw = std::filesystem::absolute(rawURL);
    const auto preview = std::filesystem::absolute(previewURL);
    const auto outputPaths = outputsOf(raw, preview, orientedPreviews);
    OutputCommit outputs(outputPaths);

    const MeasuredSource source(sourceURL, stop);
    // A stop during measuring is caught here, before decoding starts.
    throwIfStopped(stop);
    DecodedSource decoded = decodeSource(
        source, ffmpegPath, profile, raw.parent_path(), outputPaths, wanted, stop, allowances);
    // The framing can depend on what was decoded; it is stored in `chosen` for the caller before
    // the frames are rendered with it.
    chosen = chooseFraming(decoded);
    const std::string rgb565 = frameAnimation(decoded, chosen, profile);
    // A stop during decoding or rendering ends the work here, before any file is staged.
    throwIfStopped(stop);

    stageAnimationFiles(outputs, rgb565, raw, preview, profile, orientedPreviews);
    // This is the last stop check; once the commit has begun, a stop no longer prevents it.
    throwIfStopped(stop);
    outputs.commit();
    return decoded;
}

PreparedMedia prepareFramedMedia(const std::filesystem::path& sourceURL, const std::filesystem::path& rawURL,
    const std::filesystem::path& previewURL, const std::string& ffmpegPath, const ScreenProfile& profile,
    const std::map<OrientationCompensation, std::filesystem::path>& orientedPreviews, const Framing& framing,
    std::stop_token stop)
{
    // Smooth scaling asks for pictures decoded for smooth scaling; every other filter asks for
    // nearest-neighbour.
    const auto wanted = framing.scale == ScaleFilter::smooth ? PicturesFor::smooth : PicturesFor::nearest;
    auto decoded = prepareKeptMedia(
        sourceURL, rawURL, previewURL, ffmpegPath, profile, orientedPreviews, framing, wanted, std::move(stop));
    // The notes are moved out, since `decoded` is not used after this.
    return { decoded.info, std::move(decoded.notes) };
}

PictureInfo prepareMediaFiles(const std::filesystem::path& sourceURL, const std::filesystem::path& rawURL,
    const std::filesystem::path& previewURL, const std::string& ffmpegPath, const ScreenProfile& profile,
    const std::map<OrientationCompensation, std::filesystem::path>& orientedPreviews, std::stop_token stop)
{
    // The default framing is used, and only the picture info is returned; the notes are dropped.
    return prepareFramedMedia(
        sourceURL, rawURL, previewURL, ffmpegPath, profile, orientedPreviews, Framing {}, std::move(stop))
        .info;
}

} // namespace zt3
