#include "Preparation.h"

#include "core/AppError.h"
#include "core/FileIO.h"
#include "HeifStill.h"
#include "Inspection.h"
#include "RGB565Conversion.h"
#include "StillDecodeCheck.h"
#include "devicelink/ProcessRunner.h"

#include <cstdio>
#include <vector>

namespace zt3 {

namespace {
    constexpr double stillPeriodSeconds = 3.6;

    std::string fixedNine(double value)
    {
        char text[64];
        std::snprintf(text, sizeof text, "%.9f", value);
        return text;
    }

    std::string filterGraph(double rate, const ScreenProfile& profile)
    {
        const std::string width = std::to_string(profile.width);
        const std::string height = std::to_string(profile.height);
        return "[0:v]fps=" + fixedNine(rate) + ",scale=" + width + ":" + height
            + ":force_original_aspect_ratio=increase:flags=neighbor:sws_dither=none,crop=" + width + ":" + height
            + ":(iw-ow)/2:(ih-oh)/2,format=rgb24[out]";
    }

    // Removes the intermediates however the preparation ends; a file that was never
    // made simply is not there to remove.
    struct IntermediateCleanup {
        std::vector<std::filesystem::path> paths;
        ~IntermediateCleanup()
        {
            for (const auto& path : paths) {
                std::error_code ignored;
                std::filesystem::remove(path, ignored);
            }
        }
    };

    void runFFmpeg(const std::string& ffmpegPath, const std::vector<std::string>& arguments, const char* failurePrefix)
    {
        const ProcessResult result = runProcess(ffmpegPath, arguments);
        if (result.status != 0)
            throw AppError(failurePrefix + result.output);
    }
}

GIFInfo prepareMediaFiles(const std::filesystem::path& sourceURL, const std::filesystem::path& rawURL,
    const std::filesystem::path& previewURL, const std::string& ffmpegPath, const ScreenProfile& profile)
{
    auto [info, format] = inspectMediaAndFormat(sourceURL);

    const double period = info.isAnimated ? info.duration : stillPeriodSeconds;
    const double rate = profile.frameCount / period;
    // ffmpeg is handed absolute paths only, so that no file name can read as an option
    // ("-name.gif") or a protocol ("http:...").
    const auto source = std::filesystem::absolute(sourceURL);
    const auto raw = std::filesystem::absolute(rawURL);
    const auto preview = std::filesystem::absolute(previewURL);
    const auto rgb24Path = std::filesystem::path(raw).replace_extension("rgb24");
    const auto ppmPath = std::filesystem::path(raw).replace_extension("source.ppm");

    // The format is judged by content: a HEIC picture named .jpg still goes through
    // the PPM, and a PNG named .heic goes to ffmpeg as it is.
    const bool throughPPM = !info.isAnimated && format == MediaFormat::heif;
    if (throughPPM)
        writeHeifStillAsPPM(source, ppmPath);
    else if (!info.isAnimated && format == MediaFormat::other)
        requireDecodableStill(source);

    IntermediateCleanup cleanup;
    cleanup.paths.push_back(rgb24Path);
    if (throughPPM)
        cleanup.paths.push_back(ppmPath);

    std::vector<std::string> shared { "-hide_banner", "-loglevel", "error", "-y" };
    // ffmpeg's GIF reader has no "-loop" option, so a GIF of one image is repeated the
    // way an animated one is; its rate stays that of a still picture.
    if (format == MediaFormat::gif)
        shared.insert(shared.end(), { "-stream_loop", "-1", "-i", source.string() });
    else
        shared.insert(shared.end(),
            { "-loop", "1", "-framerate", fixedNine(rate), "-i", (throughPPM ? ppmPath : source).string() });
    shared.insert(shared.end(),
        { "-filter_complex", filterGraph(rate, profile), "-map", "[out]", "-frames:v",
            std::to_string(profile.frameCount), "-an" });

    std::vector<std::string> conversion = shared;
    conversion.insert(conversion.end(), { "-pix_fmt", "rgb24", "-f", "rawvideo", rgb24Path.string() });
    runFFmpeg(ffmpegPath, conversion, "素材转换失败：\n");

    const std::string rgb24 = readWholeFile(rgb24Path);
    const std::size_t pixelCount = static_cast<std::size_t>(profile.frameCount) * profile.width * profile.height;
    if (rgb24.size() != pixelCount * 3)
        throw AppError("RGB24 中间数据长度错误：应为 " + std::to_string(pixelCount * 3) + "，实际为 "
            + std::to_string(rgb24.size()) + "。");

    std::string rgb565(static_cast<std::size_t>(profile.byteCount()), '\0');
    convertRGB24ToRGB565(reinterpret_cast<const unsigned char*>(rgb24.data()),
        reinterpret_cast<unsigned char*>(rgb565.data()), pixelCount);
    atomicWriteFile(raw, rgb565);

    const auto writtenSize = std::filesystem::file_size(raw);
    if (writtenSize != static_cast<std::uintmax_t>(profile.byteCount()))
        throw AppError("转换结果长度错误：应为 " + std::to_string(profile.byteCount()) + "，实际为 "
            + std::to_string(writtenSize) + "。");

    std::vector<std::string> previewRun = shared;
    previewRun.insert(previewRun.end(), { "-loop", "0", preview.string() });
    runFFmpeg(ffmpegPath, previewRun, "预览生成失败：\n");

    info.duration = period;
    return info;
}

} // namespace zt3
