/*
 * Checks the gadget's report, taken right after a write, against the animation that was written.
 * checkAfterBurn decodes the report run's output into a DeviceInfo, requires it to describe a
 * stored animation, then compares frames, size and interval through animationMismatch. Each
 * failure becomes a failed WriteOutcome carrying the report text. A report run that did not exit
 * cleanly gives an empty check, with no device and a default outcome.
 */
#include "AfterBurnCheck.h"

#include "core/BlankText.h"

namespace zt3 {

namespace {

    // Builds the failed outcome every check below returns; only the kind, the mismatch and the
    // details differ between them.
    WriteOutcome failed(WriteFailureKind kind, std::optional<AnimationMismatch> mismatch, std::string details)
    {
        return { WriteFailure { kind, 100, 0, {}, std::move(mismatch), std::move(details) } };
    }

} // namespace

WrittenAnimation writtenAnimation(const ScreenProfile& profile, std::optional<std::int64_t> frameIntervalMs)
{
    return { profile.width, profile.height, profile.frameCount, frameIntervalMs };
}

bool describesStoredAnimation(const DeviceInfo& report)
{
    return report.animation_frames && report.animation_width && report.animation_height;
}

std::optional<AnimationMismatch> animationMismatch(const DeviceInfo& report, const WrittenAnimation& written)
{
    // Checked in order frames, size, interval, and the first difference wins: a report of 30
    // frames at 128x64 against 24 frames written at 160x80 yields only the frames mismatch,
    // carrying 30.
    if (report.animation_frames && *report.animation_frames != written.frames)
        return AnimationMismatch { AnimationDifference::frames, *report.animation_frames, 0, written };
    // Size is judged only when both dimensions are reported; a width alone is never compared.
    const bool sizeShown = report.animation_width && report.animation_height;
    if (sizeShown && (*report.animation_width != written.width || *report.animation_height != written.height))
        return AnimationMismatch { AnimationDifference::size, *report.animation_width, *report.animation_height,
            written };
    // Compares two optionals, so a reported interval of 100 against a write that gave no interval
    // is a mismatch too.
    if (report.animation_interval_ms && report.animation_interval_ms != written.intervalMs)
        return AnimationMismatch { AnimationDifference::interval, *report.animation_interval_ms, 0, written };
    return std::nullopt;
}

AfterBurnCheck checkAfterBurn(const ProcessResult& report, const WrittenAnimation& written)
{
    // A timeout, stall, signal or non-zero status returns an empty check rather than a failure.
    if (report.end != ProcessEnd::exited || report.signaled || report.status != 0)
        return {};
    DeviceInfo device;
    try {
        device = DeviceInfo::decode(report.output);
    } catch (const std::exception& error) {
        // The raw output becomes the details, unless it is blank; then the parser's message is
        // used, so the failure still says something.
        return { std::nullopt,
            failed(WriteFailureKind::reportUnreadable, {}, isBlank(report.output) ? error.what() : report.output) };
    }
    // A tool that says 100 % and writes nothing leaves an erased gadget behind: only the
    // report can tell.
    if (!describesStoredAnimation(device))
        return { device, failed(WriteFailureKind::noStoredAnimation, {}, report.output) };
    // The decoded device is kept even when the check fails.
    if (auto mismatch = animationMismatch(device, written))
        return { device, failed(WriteFailureKind::animationMismatch, std::move(mismatch), report.output) };
    return { device, {} };
}

} // namespace zt3
