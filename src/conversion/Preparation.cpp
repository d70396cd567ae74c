#include "Preparation.h"

#include "AnimationTimeline.h"
#include "HeifStill.h"
#include "Inspection.h"
#include "IntermediateFile.h"
#include "PreviewEncoding.h"
#include "RGB565Conversion.h"
#include "Transform.h"
#include "core/AppError.h"
#include "core/FileIO.h"
#include "core/PlatformError.h"
#include "devicelink/ProcessRunner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <future>
#include <optional>
#include <vector>

namespace zt3 {

namespace {
    constexpr double stillPeriodSeconds = 3.6;

    std::string scaleAndCropGraph(const ScreenProfile& profile)
    {
        const std::string width = std::to_string(profile.width);
        const std::string height = std::to_string(profile.height);
        return "[0:v]scale=" + width + ":" + height
            + ":force_original_aspect_ratio=increase:flags=neighbor:sws_dither=none,crop=" + width + ":" + height
            + ":(iw-ow)/2:(ih-oh)/2,format=rgb24[out]";
    }

    // Every image ffmpeg decodes from `input`, scaled and cropped, as RGB24 into
    // `decoded`; a still gives its first image only. ffmpeg reads the source once: no
    // repeat option, no frame-rate filter, and timestamps passed through so that no
    // image is dropped or doubled. The demuxer is named, so a "%" in a name is never an
    // image-sequence pattern, and the file protocol keeps the name a file name.
    void decodeEveryImage(const std::string& ffmpegPath, const std::string& inputURL, bool isGif, bool isAnimated,
        const IntermediateFile& decoded, const ScreenProfile& profile)
    {
        std::vector<std::string> arguments { "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f",
            isGif ? "gif" : "image2pipe", "-i", inputURL, "-filter_complex", scaleAndCropGraph(profile), "-map",
            "[out]" };
        if (!isAnimated)
            arguments.insert(arguments.end(), { "-frames:v", "1" });
        arguments.insert(arguments.end(),
            { "-an", "-fps_mode", "passthrough", "-pix_fmt", "rgb24", "-f", "rawvideo", decoded.ffmpegURL() });
        const ProcessResult result = runProcess(ffmpegPath, arguments);
        if (result.status != 0)
            throw AppError("素材转换失败：\n" + result.output);
    }

    std::uint64_t sizeOf(const IntermediateFile& file)
    {
        struct stat status {};
        if (::fstat(file.fd(), &status) != 0)
            throwPlatformError(errno, file.path().string());
        return static_cast<std::uint64_t>(status.st_size);
    }

    // The output frames, one per entry of `imageOfFrame`, read from the decoded images.
    std::string pickFrames(const IntermediateFile& decoded, std::uint64_t imageCount,
        const std::vector<std::size_t>& imageOfFrame, std::size_t frameBytes)
    {
        const std::uint64_t size = sizeOf(decoded);
        const std::uint64_t expected = imageCount * frameBytes;
        if (size == 0)
            throw AppError("无法解码这张图片。");
        if (size != expected && size % frameBytes == 0 && imageCount > 1)
            throw AppError("素材转换失败：\nFFmpeg 解码出 " + std::to_string(size / frameBytes) + " 帧，而 GIF 文件中有 "
                + std::to_string(imageCount) + " 帧。");
        if (size != expected)
            throw AppError(
                "RGB24 中间数据长度错误：应为 " + std::to_string(expected) + "，实际为 " + std::to_string(size) + "。");

        std::string frames(imageOfFrame.size() * frameBytes, '\0');
        for (std::size_t frame = 0; frame < imageOfFrame.size(); ++frame) {
            char* out = frames.data() + frame * frameBytes;
            const auto offset = static_cast<off_t>(imageOfFrame[frame] * frameBytes);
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
}

GIFInfo prepareMediaFiles(const std::filesystem::path& sourceURL, const std::filesystem::path& rawURL,
    const std::filesystem::path& previewURL, const std::string& ffmpegPath, const ScreenProfile& profile,
    const std::map<OrientationCompensation, std::filesystem::path>& orientedPreviews)
{
    auto [info, format, gifDelays] = inspectMediaAndFormat(sourceURL);

    // ffmpeg is handed absolute paths only, so that no file name can read as an option
    // ("-name.gif"); the file protocol keeps "http:..." a file name.
    const auto source = std::filesystem::absolute(sourceURL);
    const auto raw = std::filesystem::absolute(rawURL);
    const auto preview = std::filesystem::absolute(previewURL);
    const auto workFolder = raw.parent_path();
    const auto outputs = outputsOf(raw, preview, orientedPreviews);

    // The format is judged by content: a HEIC picture named .jpg still goes through
    // the PPM, and a PNG named .heic goes to ffmpeg as it is.
    std::optional<IntermediateFile> ppm;
    if (!info.isAnimated && format == MediaFormat::heif) {
        ppm.emplace(workFolder, ".ppm", outputs);
        writeHeifStillAsPPM(source, *ppm);
    }

    const IntermediateFile decoded(workFolder, ".rgb24", outputs);
    decodeEveryImage(ffmpegPath, ppm ? ppm->ffmpegURL() : "file:" + source.string(), format == MediaFormat::gif,
        info.isAnimated, decoded, profile);

    AnimationTimeline timeline;
    if (info.isAnimated)
        timeline = sampleTimeline(gifDelays, profile.frameCount);
    else
        timeline.imageOfFrame.assign(static_cast<std::size_t>(profile.frameCount), 0);
    const std::size_t frameBytes = static_cast<std::size_t>(profile.width) * profile.height * 3;
    const std::string rgb24
        = pickFrames(decoded, info.isAnimated ? gifDelays.size() : 1, timeline.imageOfFrame, frameBytes);

    const std::size_t pixelCount = static_cast<std::size_t>(profile.frameCount) * profile.width * profile.height;
    std::string rgb565(static_cast<std::size_t>(profile.byteCount()), '\0');
    convertRGB24ToRGB565(reinterpret_cast<const unsigned char*>(rgb24.data()),
        reinterpret_cast<unsigned char*>(rgb565.data()), pixelCount);
    atomicWriteFile(raw, rgb565);

    const auto writtenSize = std::filesystem::file_size(raw);
    if (writtenSize != static_cast<std::uintmax_t>(profile.byteCount()))
        throw AppError("转换结果长度错误：应为 " + std::to_string(profile.byteCount()) + "，实际为 "
            + std::to_string(writtenSize) + "。");

    // The orientation previews are written by a second ffmpeg run beside the first, so
    // that each failure keeps its own message.
    std::vector<PreviewFrames> turned;
    for (const auto& [orientation, path] : orientedPreviews) {
        std::string turnedImage;
        transformRGB565InMemory(rgb565, turnedImage, orientation, profile);
        turned.push_back({ gadgetColoursRGB24(turnedImage), std::filesystem::absolute(path) });
    }
    std::future<void> orientationRun;
    if (!turned.empty())
        orientationRun = std::async(std::launch::async, [&] {
            encodePreviewGIFs(ffmpegPath, turned, workFolder, outputs, profile, "方向预览生成失败：\n");
        });
    encodePreviewGIFs(ffmpegPath, { { rgb24, preview } }, workFolder, outputs, profile, "预览生成失败：\n");
    if (orientationRun.valid())
        orientationRun.get();

    info.duration = info.isAnimated ? static_cast<double>(timeline.periodHundredths) / 100.0 : stillPeriodSeconds;
    return info;
}

} // namespace zt3
