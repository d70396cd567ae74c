#include "AfterBurnCheck.h"

namespace zt3 {

namespace {

    // The sentences of the check after a burn.
    std::string framesDiffer(std::int64_t stored, std::int64_t written)
    {
        return "主板保存了 " + std::to_string(stored) + " 帧，写入的是 " + std::to_string(written) + " 帧";
    }
    std::string sizesDiffer(std::int64_t width, std::int64_t height, const WrittenAnimation& written)
    {
        return "主板保存的尺寸是 " + std::to_string(width) + "×" + std::to_string(height) + "，写入的是 "
            + std::to_string(written.width) + "×" + std::to_string(written.height);
    }
    std::string intervalsDiffer(std::int64_t stored, const std::optional<std::int64_t>& written)
    {
        return "主板保存的帧间隔是 " + std::to_string(stored) + "ms，写入的是 "
            + (written ? std::to_string(*written) + "ms" : std::string("未指定"));
    }
    std::string reconnectedSuccess()
    {
        return "每一页均已收到主板确认，并已重新连接设备；未执行写后回读校验。\n\n"
               "现在可拔掉 USB 数据线；只供电时检查动画是否正常循环。";
    }
    std::string notReconnectedSuccess()
    {
        return "每一页均已收到主板确认，但写入后没有重新找到设备，请重新连接后检测；未执行写后回读校验。\n\n"
               "现在可拔掉 USB 数据线；只供电时检查动画是否正常循环。";
    }

    bool isBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

    WriteOutcome failed(WriteFailureKind kind, std::string reason, std::string details)
    {
        return { WriteFailure { kind, 100, 0, {}, std::move(reason), std::move(details) } };
    }

} // namespace

WrittenAnimation writtenAnimation(const ScreenProfile& profile, std::optional<std::int64_t> frameIntervalMs)
{
    return { profile.width, profile.height, profile.frameCount, frameIntervalMs };
}

std::optional<std::string> animationMismatch(const DeviceInfo& report, const WrittenAnimation& written)
{
    if (report.animation_frames && *report.animation_frames != written.frames)
        return framesDiffer(*report.animation_frames, written.frames);
    const bool sizeShown = report.animation_width && report.animation_height;
    if (sizeShown && (*report.animation_width != written.width || *report.animation_height != written.height))
        return sizesDiffer(*report.animation_width, *report.animation_height, written);
    if (report.animation_interval_ms && report.animation_interval_ms != written.intervalMs)
        return intervalsDiffer(*report.animation_interval_ms, written.intervalMs);
    return std::nullopt;
}

AfterBurnCheck checkAfterBurn(const ProcessResult& report, const WrittenAnimation& written)
{
    if (report.end != ProcessEnd::exited || report.signaled || report.status != 0)
        return {};
    DeviceInfo device;
    try {
        device = DeviceInfo::decode(report.output);
    } catch (const std::exception& error) {
        return { std::nullopt,
            failed(WriteFailureKind::reportUnreadable, {}, isBlank(report.output) ? error.what() : report.output) };
    }
    if (auto reason = animationMismatch(device, written))
        return { device, failed(WriteFailureKind::animationMismatch, std::move(*reason), report.output) };
    return { device, {} };
}

std::string burnSuccessMessage(bool reconnected)
{
    return reconnected ? reconnectedSuccess() : notReconnectedSuccess();
}

} // namespace zt3
