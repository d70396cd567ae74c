#include "Preparation.h"

#include "AnimationTimeline.h"
#include "ConversionCancelled.h"
#include "ConversionDeadline.h"
#include "FFmpegOutcome.h"
#include "HeifStill.h"
#include "Inspection.h"
#include "IntermediateFile.h"
#include "MeasuredSource.h"
#include "PictureSizeLimit.h"
#include "PreviewEncoding.h"
#include "RGB565Conversion.h"
#include "Transform.h"
#include "core/AppError.h"
#include "core/FileIO.h"
#include "core/OutputCommit.h"
#include "core/PlatformError.h"
#include "core/ProcessRunner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <system_error>
#include <vector>

namespace zt3 {

namespace {
    constexpr double stillPeriodSeconds = 3.6;

    // The images that the output frames show, each once and in file order, and for each
    // output frame its place among them. The timeline never goes back, so a frame
    // showing a new image takes the next place.
    struct ImageSelection {
        std::vector<std::size_t> images;
        std::vector<std::size_t> placeOfFrame;
    };

    ImageSelection selectionOf(const std::vector<std::size_t>& imageOfFrame)
    {
        ImageSelection selection;
        for (const std::size_t image : imageOfFrame) {
            if (selection.images.empty() || selection.images.back() != image)
                selection.images.push_back(image);
            selection.placeOfFrame.push_back(selection.images.size() - 1);
        }
        return selection;
    }

    // ffmpeg decodes the source once: no repeat option, no frame-rate filter, timestamps
    // passed through so that no image is dropped or doubled. The images that `selection`
    // names are scaled and cropped into `decoded` as RGB24; for an animation every image
    // also leaves one byte in `counted`, so that ffmpeg's count can be held against ours.
    // A still gives its first image only. The demuxer is named, so a "%" in a name is
    // never an image-sequence pattern, and the file protocol keeps the name a file name.
    void decodeOnce(const std::string& ffmpegPath, const std::string& inputURL, bool isGif,
        const ImageSelection* selection, const IntermediateFile& decoded, const IntermediateFile* counted,
        const ScreenProfile& profile, const ProcessOptions& options)
    {
        // The decoder refuses images far larger than inspection allows, whatever the file
        // turns out to hold. ffmpeg counts the pixels of its buffer, whose sides are
        // rounded up for alignment (10000 x 10000 takes 10048 x 10000), hence the margin.
        std::vector<std::string> arguments { "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-max_pixels",
            std::to_string(2 * pictureSizeLimit), "-f", isGif ? "gif" : "image2pipe", "-i", inputURL };
        const std::string width = std::to_string(profile.width);
        const std::string height = std::to_string(profile.height);
        const std::string scaleAndCrop = "scale=" + width + ":" + height
            + ":force_original_aspect_ratio=increase:flags=neighbor:sws_dither=none,crop=" + width + ":" + height
            + ":(iw-ow)/2:(ih-oh)/2,format=rgb24";
        if (selection) {
            std::string picked;
            for (const std::size_t image : selection->images)
                picked.append(picked.empty() ? "" : "+").append("eq(n\\,").append(std::to_string(image)).append(")");
            arguments.insert(arguments.end(),
                { "-filter_complex",
                    "[0:v]split[all][each];[all]select=" + picked + "," + scaleAndCrop
                        + "[out];[each]crop=1:1:0:0,format=gray[count]",
                    "-map", "[out]", "-an", "-fps_mode", "passthrough", "-f", "rawvideo", decoded.ffmpegURL(), "-map",
                    "[count]", "-fps_mode", "passthrough", "-f", "rawvideo", counted->ffmpegURL() });
        } else {
            arguments.insert(arguments.end(),
                { "-filter_complex", "[0:v]" + scaleAndCrop + "[out]", "-map", "[out]", "-frames:v", "1", "-an",
                    "-f", "rawvideo", decoded.ffmpegURL() });
        }
        requireFFmpegSuccess(runProcess(ffmpegPath, arguments, options), *options.timeout);
    }

    std::uint64_t sizeOf(const IntermediateFile& file)
    {
        struct stat status {};
        if (::fstat(file.fd(), &status) != 0)
            throwPlatformError(errno, file.path().string());
        return static_cast<std::uint64_t>(status.st_size);
    }

    // The output frames, frame k being the decoded image at `placeOfFrame[k]`.
    std::string pickFrames(const IntermediateFile& decoded, std::size_t imageCount,
        const std::vector<std::size_t>& placeOfFrame, std::size_t frameBytes)
    {
        const std::uint64_t size = sizeOf(decoded);
        const std::uint64_t expected = imageCount * frameBytes;
        if (size == 0)
            throw AppError(ErrorKind::cannotDecodePicture);
        if (size != expected)
            throw AppError(ErrorKind::intermediateLength,
                { .numbers = { static_cast<std::int64_t>(expected), static_cast<std::int64_t>(size) } });

        std::string frames(placeOfFrame.size() * frameBytes, '\0');
        for (std::size_t frame = 0; frame < placeOfFrame.size(); ++frame) {
            char* out = frames.data() + frame * frameBytes;
            const auto offset = static_cast<off_t>(placeOfFrame[frame] * frameBytes);
            for (std::size_t done = 0; done < frameBytes;) {
                const ssize_t count = ::pread(decoded.fd(), out + done, frameBytes - done, offset + done);
                if (count < 0 && errno == EINTR)
                    continue;
                if (count <= 0)
                    throwPlatformError(count < 0 ? errno : EIO, decoded.path().string());
                done += static_cast<std::size_t>(count);
            }
        }
        return frames;
    }

    std::vector<std::filesystem::path> outputsOf(const std::filesystem::path& raw, const std::filesystem::path& preview,
        const std::map<OrientationCompensation, std::filesystem::path>& orientedPreviews)
    {
        std::vector<std::filesystem::path> outputs { raw, preview };
        for (const auto& [orientation, path] : orientedPreviews)
            outputs.push_back(std::filesystem::absolute(path));
        return outputs;
    }

    // Decodes the source into the RGB565 image, every output frame in turn. Intermediates
    // go beside the raw image and are gone when this returns.
    std::string decodeToRGB565(const MeasuredSource& source, const AnimationTimeline& timeline, const std::string& ffmpegPath,
        const ScreenProfile& profile, const std::vector<std::filesystem::path>& outputs, const std::stop_token& stop)
    {
        const auto& [info, format, gifDelays] = source.media();
        const auto workFolder = outputs.front().parent_path();
        const auto sourceURL = source.readerPath();
        // The format is judged by content: a HEIC picture named .jpg still goes through
        // the PPM, and a PNG named .heic goes to ffmpeg as it is.
        std::optional<IntermediateFile> ppm;
        if (!info.isAnimated && format == MediaFormat::heif) {
            ppm.emplace(workFolder, ".ppm", outputs);
            writeHeifStillAsPPM(sourceURL, *ppm);
            throwIfStopped(stop);
        }
        const ImageSelection selection = selectionOf(timeline.imageOfFrame);
        const IntermediateFile decoded(workFolder, ".rgb24", outputs);
        std::optional<IntermediateFile> counted;
        if (info.isAnimated)
            counted.emplace(workFolder, ".count", outputs);

        ProcessOptions options;
        options.timeout = conversionDeadline(info);
        options.stop = stop;
        options.sharedDescriptors = { source.fd() };
        source.requireUnchanged();
        decodeOnce(ffmpegPath, ppm ? ppm->ffmpegURL() : "file:" + sourceURL.string(), format == MediaFormat::gif,
            info.isAnimated ? &selection : nullptr, decoded, counted ? &*counted : nullptr, profile, options);
        if (counted) {
            const std::uint64_t decodedCount = sizeOf(*counted);
            if (decodedCount != 0 && decodedCount != gifDelays.size())
                throw AppError(ErrorKind::decodedImageCountDiffers,
                    { .numbers = { static_cast<std::int64_t>(decodedCount), static_cast<std::int64_t>(gifDelays.size()) } });
        }

        const std::size_t frameBytes = static_cast<std::size_t>(profile.width) * profile.height * 3;
        const std::string rgb24 = pickFrames(decoded, selection.images.size(), selection.placeOfFrame, frameBytes);
        const std::size_t pixelCount = static_cast<std::size_t>(profile.frameCount) * profile.width * profile.height;
        std::string rgb565(static_cast<std::size_t>(profile.byteCount()), '\0');
        convertRGB24ToRGB565(reinterpret_cast<const unsigned char*>(rgb24.data()),
            reinterpret_cast<unsigned char*>(rgb565.data()), pixelCount);
        return rgb565;
    }

    // Every preview is made from the raw image, so it shows the gadget's colours; the
    // turned ones are the same frames turned by the transform that the burn applies.
    void stagePreviews(OutputCommit& outputs, const std::string& rgb565, const std::filesystem::path& preview,
        const std::map<OrientationCompensation, std::filesystem::path>& orientedPreviews, const ScreenProfile& profile)
    {
        const auto palettes = framePalettes(rgb565, profile);
        const auto stage = [&](const std::filesystem::path& target, const std::string& image, PreviewRole role) {
            try {
                outputs.stage(target, encodePreviewGIF(image, palettes, profile));
            } catch (const std::system_error& error) {
                throw AppError(role == PreviewRole::shown ? ErrorKind::previewNotWritten : ErrorKind::orientedPreviewNotWritten,
                    { .numbers = { error.code().value() }, .texts = { target.string() } });
            }
            requireCompletePreview(outputs.stagedFile(target), target, profile, role);
        };
        stage(preview, rgb565, PreviewRole::shown);
        for (const auto& [orientation, path] : orientedPreviews) {
            std::string turned;
            transformRGB565InMemory(rgb565, turned, orientation, profile);
            stage(std::filesystem::absolute(path), turned, PreviewRole::oriented);
        }
    }

    void stageRaw(OutputCommit& outputs, const std::filesystem::path& raw, const std::string& rgb565,
        const ScreenProfile& profile)
    {
        outputs.stage(raw, rgb565);
        const auto writtenSize = std::filesystem::file_size(outputs.stagedFile(raw));
        if (writtenSize != static_cast<std::uintmax_t>(profile.byteCount()))
            throw AppError(ErrorKind::resultLength,
                { .numbers = { profile.byteCount(), static_cast<std::int64_t>(writtenSize) } });
    }
}

PictureInfo prepareMediaFiles(const std::filesystem::path& sourceURL, const std::filesystem::path& rawURL,
    const std::filesystem::path& previewURL, const std::string& ffmpegPath, const ScreenProfile& profile,
    const std::map<OrientationCompensation, std::filesystem::path>& orientedPreviews, std::stop_token stop)
{
    // ffmpeg is handed absolute paths only, so that no file name can read as an option
    // ("-name.gif"). Every output is checked before any work, and all of them replace
    // what was there only once every one is complete.
    const auto raw = std::filesystem::absolute(rawURL);
    const auto preview = std::filesystem::absolute(previewURL);
    const auto outputPaths = outputsOf(raw, preview, orientedPreviews);
    OutputCommit outputs(outputPaths);

    const MeasuredSource source(sourceURL, stop);
    throwIfStopped(stop);
    PictureInfo info = source.media().info;

    AnimationTimeline timeline;
    if (info.isAnimated)
        timeline = sampleTimeline(source.media().gifDelays, profile.frameCount);
    else
        timeline.imageOfFrame.assign(static_cast<std::size_t>(profile.frameCount), 0);
    const std::string rgb565 = decodeToRGB565(source, timeline, ffmpegPath, profile, outputPaths, stop);

    stageRaw(outputs, raw, rgb565, profile);
    stagePreviews(outputs, rgb565, preview, orientedPreviews, profile);
    throwIfStopped(stop);
    outputs.commit();

    // An animation's duration is its period, as inspection measured it; a still plays its
    // 36 frames at 10 a second.
    if (!info.isAnimated)
        info.duration = stillPeriodSeconds;
    return info;
}

} // namespace zt3
