#include "DecodedSource.h"

#include "AnimationTimeline.h"
#include "ConversionCancelled.h"
#include "ConversionLimits.h"
#include "EightBitAnimatedPng.h"
#include "ExifOrientation.h"
#include "FFmpegOutcome.h"
#include "GifCoverage.h"
#include "Framing.h"
#include "GreyPngTransparency.h"
#include "HeifStill.h"
#include "Inspection.h"
#include "IntermediateFile.h"
#include "JpegFrameHeader.h"
#include "MeasuredSource.h"
#include "NetpbmReading.h"
#include "PictureSizeLimit.h"
#include "SourceDamageCheck.h"
#include "core/AppError.h"
#include "core/FileIO.h"
#include "core/ProcessRunner.h"

#include <algorithm>
#include <optional>

namespace zt3 {

namespace {
    constexpr double stillPeriodSeconds = 3.6;
    // All working pictures of one source together stay within this many pixels (4 bytes
    // each), one picture within the smaller per-image limit.
    constexpr std::int64_t workingPixelBudget = 24'000'000;
    constexpr std::int64_t workingPixelsPerImage = 4'000'000;
    // The full-size pictures of one source are kept in memory up to this many bytes (a
    // 100-megapixel picture's RGBA) and beyond it in a file in the work folder.
    constexpr std::int64_t sharpBytesInMemory = 400'000'000;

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

    // The working size as an ffmpeg expression of the input's size: scaled down (never
    // up) to the least that still covers the limits' screen, or further to the pixel limit.
    // A JPEG's pictures are scaled to planar RGB first: ffmpeg's scaler writes that far
    // faster than packed RGBA, with the very same values for a picture without alpha, and
    // packing the planes only moves bytes. (With alpha, the packed scaler may round alpha
    // one level apart, so other formats go straight to RGBA.)
    std::string workingScale(const WorkingSizeLimits& limits, bool jpeg)
    {
        const std::string factor = "min(1\\,min(max(" + std::to_string(limits.coverWidth) + "/iw\\,"
            + std::to_string(limits.coverHeight) + "/ih)\\,sqrt(" + std::to_string(limits.pixelsPerImage)
            + "/(iw*ih))))";
        return "scale=w=max(1\\,trunc(iw*" + factor + ")):h=max(1\\,trunc(ih*" + factor
            + ")):flags=area+accurate_rnd+full_chroma_int," + (jpeg ? "format=gbrap," : "")
            + "format=rgba";
    }

    // What every ffmpeg run for one source shares: the measured source, handed to ffmpeg
    // by its descriptor, with the limits and the stop of the conversion.
    struct DecodeContext {
        const MeasuredSource& source;
        const std::string& ffmpegPath;
        const ScreenProfile& profile;
        const std::filesystem::path& workFolder;
        const std::vector<std::filesystem::path>& outputs;
        ConversionLimits limits;
        ProcessOptions options; // within `limits`
        bool jpeg = false;         // by its content, whatever its name
        bool colourPlanes = false; // a JPEG whose decoder gives its Y, Cb and Cr planes
    };

    bool isJpeg(const MeasuredSource& source)
    {
        const std::string head = readFileAt(source.fd(), 0, 3, "");
        return isJpegSignature({ reinterpret_cast<const unsigned char*>(head.data()), head.size() });
    }

    // JPEG-LS, the one kind that keeps its pixels as they went in, gives them as such.
    bool decodesToColourPlanes(const MeasuredSource& source)
    {
        return isJpeg(source) && !requireSupportedJpegFrame(source.fd()).lossless;
    }

    struct DecodeFiles {
        const IntermediateFile* pictures; // each kind of picture when it is asked for
        const IntermediateFile* sharp;
        const IntermediateFile* counted;
    };

    // The full-size pictures, kept in the layout the decoder gives wherever that is one
    // that can be read pixel by pixel: a JPEG's planes (converting 12 million pixels to
    // RGBA would cost more than decoding them), RGBA for everything else. (ffmpeg turns
    // the few JPEG layouts that are not among these into the nearest one.)
    struct SharpStream {
        std::string filters;
        std::vector<std::string> format;
    };
    SharpStream sharpStream(bool colourPlanes)
    {
        if (colourPlanes)
            return { "format=pix_fmts=yuvj420p|yuvj422p|yuvj444p", { "-strict", "-1", "-f", "yuv4mpegpipe" } };
        return { "scale=flags=accurate_rnd+full_chroma_int,format=rgba", { "-f", "image2pipe", "-c:v", "pam" } };
    }

    // ffmpeg decodes the source once: no repeat option, no frame-rate filter, timestamps
    // passed through so that no image is dropped or doubled. The images that `selection`
    // names go, turned upright, to the full-size pictures and, when asked for, the
    // working pictures (PAM). For an animation every image also leaves one byte in
    // `counted`, so that ffmpeg's count can be held against ours. A still gives its first
    // image only. The demuxer is named, so a "%" in a name is never an image-sequence
    // pattern, and the file protocol keeps the name a file name.
    void decodeOnce(const DecodeContext& context, const std::string& inputURL, const std::string& demuxer,
        const std::string& upright, const ImageSelection* selection, const DecodeFiles& files,
        const WorkingSizeLimits& limits)
    {
        // The decoder refuses images far larger than inspection allows, whatever the file
        // turns out to hold. ffmpeg counts the pixels of its buffer, whose sides are
        // rounded up for alignment (10000 x 10000 takes 10048 x 10000), hence the margin.
        std::vector<std::string> arguments { "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-max_pixels",
            std::to_string(2 * pictureSizeLimit) };
        // Turned by our own filters, never by ffmpeg's as well.
        if (!upright.empty())
            arguments.push_back("-noautorotate");
        arguments.insert(arguments.end(), { "-f", demuxer, "-i", inputURL });
        const SharpStream sharp = sharpStream(context.colourPlanes);
        const std::string fullSize = sharp.filters + "[sharp]";
        const std::string working = workingScale(limits, context.jpeg) + "[pictures]";
        const std::string branches = !files.pictures ? fullSize
            : !files.sharp                           ? working
                                                     : "split[full][working];[full]" + fullSize + ";[working]" + working;
        std::string graph = "[0:v]" + upright + branches;
        if (selection) {
            std::string picked;
            for (const std::size_t image : selection->images)
                picked.append(picked.empty() ? "" : "+").append("eq(n\\,").append(std::to_string(image)).append(")");
            graph = "[0:v]" + upright + "split[all][each];[all]select=" + picked + "," + branches
                + ";[each]crop=1:1:0:0,format=gray[count]";
        }
        // One filter thread: otherwise every scaler in the graph starts a pool of threads,
        // one per processor, which costs more than it saves on one picture or on the small
        // images of an animation, and far more on a busy machine.
        arguments.insert(arguments.end(), { "-filter_complex_threads", "1", "-filter_complex", graph });
        const std::vector<std::string> each = selection ? std::vector<std::string> { "-an", "-fps_mode", "passthrough" }
                                                        : std::vector<std::string> { "-frames:v", "1", "-an" };
        const auto output = [&](const char* label, std::vector<std::string> format, const IntermediateFile& file) {
            arguments.insert(arguments.end(), { "-map", label });
            arguments.insert(arguments.end(), each.begin(), each.end());
            arguments.insert(arguments.end(), format.begin(), format.end());
            arguments.push_back(file.ffmpegURL());
        };
        if (files.pictures)
            output("[pictures]", { "-f", "image2pipe", "-c:v", "pam" }, *files.pictures);
        if (files.sharp)
            output("[sharp]", sharp.format, *files.sharp);
        if (files.counted)
            arguments.insert(arguments.end(),
                { "-map", "[count]", "-fps_mode", "passthrough", "-f", "rawvideo", files.counted->ffmpegURL() });
        ProcessOptions options = context.options;
        if (files.sharp)
            options.sharedDescriptors.push_back(files.sharp->fd());
        requireFFmpegSuccess(runProcess(context.ffmpegPath, arguments, options), context.limits);
    }

    // The full-size pictures, their pixels left in the file, which is mapped.
    SharpPictures readFullSizePictures(
        const IntermediateFile& file, std::size_t imageCount, const SharpAmendment& amend)
    {
        if (file.size() == 0)
            throw AppError(ErrorKind::cannotDecodePicture);
        auto sharp = readSharpPictures(file.fd(), imageCount, 2 * pictureSizeLimit, shownPixelLimit, amend);
        if (!sharp)
            throw AppError(ErrorKind::cannotDecodePicture);
        return std::move(*sharp);
    }

    std::vector<RGBAPicture> readWorkingPictures(
        const IntermediateFile& file, std::size_t imageCount, const WorkingSizeLimits& limits)
    {
        // Rounding in ffmpeg's expression may add a row or a column to the limit.
        const std::int64_t maxPixels = limits.pixelsPerImage + 2 * (limits.coverWidth + 1) + 1;
        const std::uint64_t size = file.size();
        constexpr std::uint64_t headerBytes = 128;
        if (size > imageCount * (headerBytes + 4 * static_cast<std::uint64_t>(maxPixels)))
            throw AppError(ErrorKind::cannotDecodePicture);
        // Each picture's pixels are read straight into it, never through a copy of the file.
        std::vector<RGBAPicture> pictures;
        for (std::uint64_t offset = 0; offset < size;) {
            std::string header(static_cast<std::size_t>(std::min(headerBytes, size - offset)), '\0');
            file.readAt(offset, header.data(), header.size());
            const auto found = readPamHeader(header, maxPixels);
            const std::uint64_t pixelBytes = found ? 4 * static_cast<std::uint64_t>(found->width) * found->height : 0;
            if (!found || pictures.size() == imageCount || found->length + pixelBytes > size - offset)
                throw AppError(ErrorKind::cannotDecodePicture);
            RGBAPicture& picture = pictures.emplace_back(RGBAPicture { found->width, found->height, {} });
            picture.rgba.resize(static_cast<std::size_t>(pixelBytes));
            file.readAt(offset + found->length, picture.rgba.data(), picture.rgba.size());
            offset += found->length + pixelBytes;
        }
        if (pictures.size() != imageCount)
            throw AppError(ErrorKind::cannotDecodePicture);
        return pictures;
    }
}

WorkingSizeLimits workingSizeLimits(std::size_t imageCount, const ScreenProfile& profile)
{
    const auto zoom = static_cast<int>(maximumZoom);
    const std::int64_t shared = workingPixelBudget / static_cast<std::int64_t>(std::max<std::size_t>(imageCount, 1));
    return { profile.width * zoom, profile.height * zoom, std::min(workingPixelsPerImage, shared) };
}

namespace {
    // How one source goes through ffmpeg.
    struct DecodePlan {
        std::string inputURL;
        std::string demuxer;
        std::string upright;
        std::optional<ImageSelection> selection; // an animation's images; a still's first otherwise
        std::size_t imageCount = 0;              // in the file, for an animation
        std::int64_t pixelsPerImage = 0;         // as inspection found the size
    };

    // ffmpeg paints what no image of a GIF has covered yet in its background colour;
    // nothing was drawn there, so it is made transparent (GifCoverage).
    SharpAmendment uncoveredMadeClear(const DecodeContext& context, const DecodePlan& plan)
    {
        if (plan.demuxer != "gif")
            return {};
        return [&coverage = context.source.media().gifCoverage, &plan](
                   std::size_t index, std::span<std::uint8_t> rgba, int width, int height) {
            clearUncovered(rgba, width, height, coverage, plan.selection ? plan.selection->images[index] : 0);
        };
    }

    // The images of the file that the screen frames show, decoded by one ffmpeg run.
    DecodedSource decodeWith(const DecodeContext& context, const DecodePlan& plan, PicturesFor wanted)
    {
        const ScreenProfile& profile = context.profile;
        const auto& workFolder = context.workFolder;
        const auto& outputs = context.outputs;
        const std::size_t images = plan.selection ? plan.selection->images.size() : 1;
        const WorkingSizeLimits limits = workingSizeLimits(images, profile);
        std::optional<IntermediateFile> pictures;
        if (wanted != PicturesFor::nearest)
            pictures.emplace(workFolder, ".pam", outputs);
        std::optional<IntermediateFile> sharp;
        if (wanted != PicturesFor::smooth && images * plan.pixelsPerImage <= sharpBytesInMemory / 4)
            sharp.emplace(IntermediateFile::InMemory {}, "full-size pictures");
        else if (wanted != PicturesFor::smooth)
            sharp.emplace(workFolder, context.colourPlanes ? ".y4m" : ".pam", outputs);
        std::optional<IntermediateFile> counted;
        if (plan.selection)
            counted.emplace(workFolder, ".count", outputs);
        decodeOnce(context, plan.inputURL, plan.demuxer, plan.upright, plan.selection ? &*plan.selection : nullptr,
            { pictures ? &*pictures : nullptr, sharp ? &*sharp : nullptr, counted ? &*counted : nullptr }, limits);
        if (counted) {
            const std::uint64_t decodedCount = counted->size();
            if (decodedCount != 0 && decodedCount != plan.imageCount)
                throw AppError(
                    plan.demuxer == "gif" ? ErrorKind::decodedImageCountDiffers : ErrorKind::decodedPngImageCountDiffers,
                    { .numbers = { static_cast<std::int64_t>(decodedCount), static_cast<std::int64_t>(plan.imageCount) } });
        }

        DecodedSource decoded;
        if (sharp)
            decoded.sharp = readFullSizePictures(*sharp, images, uncoveredMadeClear(context, plan));
        if (pictures)
            decoded.pictures = readWorkingPictures(*pictures, images, limits);
        decoded.pictureOfFrame = plan.selection ? plan.selection->placeOfFrame
                                                : std::vector<std::size_t>(static_cast<std::size_t>(profile.frameCount), 0);
        return decoded;
    }

    // The failures of decoding an animated PNG that leave its still to be shown instead;
    // a stop, a limit or a changed source end the conversion.
    bool failedToDecode(const AppError& error)
    {
        switch (error.kind()) {
        case ErrorKind::undecodableFile:
        case ErrorKind::decodedPngImageCountDiffers:
        case ErrorKind::cannotDecodePicture:
            return true;
        default:
            return false;
        }
    }

    std::optional<ImageSelection> animationSelection(const InspectedMedia& inspected, const ScreenProfile& profile)
    {
        if (!inspected.gifDelays.empty() && inspected.info.isAnimated)
            return selectionOf(sampleTimeline(inspected.gifDelays, profile.frameCount).imageOfFrame);
        if (!inspected.pngShownDelays.empty())
            return selectionOf(sampleShownTimeline(inspected.pngShownDelays, profile.frameCount).imageOfFrame);
        return std::nullopt;
    }
}

namespace {
    // Decodes the animation; what ffmpeg cannot play of an animated PNG is shown as the
    // still that viewers show, noted for the log.
    DecodedSource decodeOrShowTheStill(const DecodeContext& context, DecodePlan plan, PicturesFor wanted,
        PictureInfo& info, std::vector<ConversionNote>& notes)
    {
        try {
            return decodeWith(context, plan, wanted);
        } catch (const AppError& error) {
            if (plan.demuxer != "apng" || !failedToDecode(error))
                throw;
            notes.push_back({ .kind = ConversionNote::Kind::undecodableAnimatedPng,
                .reasonKind = error.kind(),
                .reason = error.data() });
        }
        throwIfStopped(context.options.stop);
        plan.demuxer = "image2pipe";
        plan.selection.reset();
        DecodedSource decoded = decodeWith(context, plan, wanted);
        info.isAnimated = false;
        info.frameCount = 1;
        return decoded;
    }
}

DecodedSource decodeSource(const MeasuredSource& source, const std::string& ffmpegPath, const ScreenProfile& profile,
    const std::filesystem::path& workFolder, const std::vector<std::filesystem::path>& outputs,
    PicturesFor wanted, std::stop_token stop, const ConversionAllowances& allowances)
{
    const InspectedMedia& inspected = source.media();
    PictureInfo info = inspected.info;
    // Every decoder reads the very bytes that were measured, through their descriptor.
    const auto sourceURL = source.readerPath();
    const ConversionLimits limits = conversionLimits(info, allowances);
    ProcessOptions options;
    limitRun(options, limits);
    options.stop = stop;
    options.sharedDescriptors = { source.fd() };
    const DecodeContext context { source, ffmpegPath, profile, workFolder, outputs, limits, options, isJpeg(source),
        decodesToColourPlanes(source) };

    // The format is judged by content: a HEIC picture named .jpg still goes through
    // the PPM, and a PNG named .heic goes to ffmpeg as it is.
    std::optional<IntermediateFile> netpbm;
    if (!info.isAnimated && inspected.format == MediaFormat::heif) {
        const HeifStill still = decodeHeifStill(sourceURL);
        netpbm.emplace(workFolder, heifStillSuffix(still), outputs);
        writeHeifStill(still, *netpbm);
        throwIfStopped(stop);
    }

    // PNGs that ffmpeg's decoder gets wrong go to it as a twin that it gets right.
    const bool animatedPng = !inspected.pngShownDelays.empty();
    std::optional<IntermediateFile> pngTwin;
    if (hasIgnoredGreyTransparency(source.fd()))
        writeGreyAsPalettePng(source.fd(), pngTwin.emplace(workFolder, ".png", outputs));
    else if (animatedPng && hasSixteenBitSamples(source.fd()))
        writeEightBitPng(source.fd(), pngTwin.emplace(workFolder, ".png", outputs), stop);

    DecodePlan plan;
    plan.inputURL = netpbm ? netpbm->ffmpegURL() : pngTwin ? pngTwin->ffmpegURL() : "file:" + sourceURL.string();
    plan.demuxer = inspected.format == MediaFormat::gif ? "gif" : animatedPng ? "apng" : "image2pipe";
    plan.upright = netpbm ? "" : uprightFilters(recordedOrientation(sourceURL));
    plan.selection = animationSelection(inspected, profile);
    plan.pixelsPerImage = static_cast<std::int64_t>(info.size.width) * static_cast<std::int64_t>(info.size.height);
    requireShownPixelsWithinLimit(static_cast<std::int64_t>(info.size.width), static_cast<std::int64_t>(info.size.height),
        plan.selection ? static_cast<std::int64_t>(plan.selection->images.size()) : 1);
    plan.imageCount = animatedPng ? inspected.pngShownDelays.size() : inspected.gifDelays.size();

    std::vector<ConversionNote> notes;
    if (inspected.brokenAnimation != PngAnimationProblem::none)
        notes.push_back({ .kind = ConversionNote::Kind::brokenAnimatedPng, .problem = inspected.brokenAnimation });
    // The file is read for missing data while ffmpeg decodes it.
    SourceDamageCheck damageCheck(source);
    DecodedSource decoded = decodeOrShowTheStill(context, std::move(plan), wanted, info, notes);
    if (const auto damage = damageCheck.result(*options.timeout, stop))
        notes.push_back({ .kind = ConversionNote::Kind::damagedSource, .damage = *damage });
    // An animation's duration is its period, as inspection measured it; a still plays its
    // 36 frames at 10 a second.
    if (!info.isAnimated)
        info.duration = stillPeriodSeconds;
    decoded.info = info;
    decoded.format = inspected.format;
    decoded.notes = std::move(notes);
    return decoded;
}

DecodedSource decodeSource(const std::filesystem::path& source, const std::string& ffmpegPath,
    const ScreenProfile& profile, const std::filesystem::path& workFolder,
    const std::vector<std::filesystem::path>& outputs, PicturesFor wanted, std::stop_token stop)
{
    // Measured first, as its own statement: the token is moved into the call only after.
    const MeasuredSource measured(source, stop);
    return decodeSource(measured, ffmpegPath, profile, workFolder, outputs, wanted, std::move(stop));
}

} // namespace zt3
