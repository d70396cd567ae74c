#include "PreviewEncoding.h"

#include "GifReader.h"
#include "IntermediateFile.h"
#include "core/AppError.h"
#include "devicelink/ProcessRunner.h"

#include <fcntl.h>
#include <unistd.h>

#include <memory>

namespace zt3 {

namespace {
    bool isCompletePreview(const std::filesystem::path& path, const ScreenProfile& profile)
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        const auto structure = readGifStructure(fd);
        ::close(fd);
        return structure && structure->screenWidth == profile.width && structure->screenHeight == profile.height
            && structure->delays.size() == static_cast<std::size_t>(profile.frameCount);
    }
}

std::string gadgetColoursRGB24(const std::string& rgb565)
{
    std::string rgb24(rgb565.size() / 2 * 3, '\0');
    const auto* in = reinterpret_cast<const unsigned char*>(rgb565.data());
    auto* out = reinterpret_cast<unsigned char*>(rgb24.data());
    for (std::size_t pixel = 0; pixel < rgb565.size() / 2; ++pixel, in += 2, out += 3) {
        const unsigned value = static_cast<unsigned>(in[0]) << 8 | in[1];
        const unsigned red = value >> 11, green = (value >> 5) & 0x3F, blue = value & 0x1F;
        out[0] = static_cast<unsigned char>(red << 3 | red >> 2);
        out[1] = static_cast<unsigned char>(green << 2 | green >> 4);
        out[2] = static_cast<unsigned char>(blue << 3 | blue >> 2);
    }
    return rgb24;
}

void encodePreviewGIFs(const std::string& ffmpegPath, const std::vector<PreviewFrames>& previews,
    const std::filesystem::path& workFolder, const std::vector<std::filesystem::path>& avoid,
    const ScreenProfile& profile, const std::string& failurePrefix)
{
    const std::string size = std::to_string(profile.width) + "x" + std::to_string(profile.height);
    std::vector<std::unique_ptr<IntermediateFile>> inputs;
    std::vector<std::string> arguments { "-nostdin", "-hide_banner", "-loglevel", "error", "-y" };
    for (const auto& preview : previews) {
        inputs.push_back(std::make_unique<IntermediateFile>(workFolder, ".rgb24", avoid));
        inputs.back()->append(preview.rgb24);
        arguments.insert(arguments.end(), { "-f", "rawvideo", "-pixel_format", "rgb24", "-video_size", size,
                                              "-framerate", "10", "-i", inputs.back()->ffmpegURL() });
    }
    // Each frame gets a palette of its own, made from its own colours (exact up to 256 of
    // them), and keeps its pixels undithered: the preview shows what the panel shows.
    std::string graph;
    for (std::size_t index = 0; index < previews.size(); ++index) {
        const std::string n = std::to_string(index);
        graph += (index ? ";" : "") + ("[" + n + ":v]split[frames" + n + "][stats" + n + "];[stats" + n
            + "]palettegen=stats_mode=single:reserve_transparent=0[palette" + n + "];[frames" + n + "][palette"
            + n + "]paletteuse=new=1:dither=none[preview" + n + "]");
    }
    arguments.insert(arguments.end(), { "-filter_complex", graph });
    for (std::size_t index = 0; index < previews.size(); ++index)
        arguments.insert(arguments.end(), { "-map", "[preview" + std::to_string(index) + "]", "-loop", "0", "-f",
                                              "gif", "file:" + previews[index].target.string() });

    const ProcessResult result = runProcess(ffmpegPath, arguments);
    if (result.status != 0)
        throw AppError(failurePrefix + result.output);
    for (const auto& preview : previews)
        if (!isCompletePreview(preview.target, profile))
            throw AppError(failurePrefix + "写出的预览文件不完整：" + preview.target.string());
}

} // namespace zt3
