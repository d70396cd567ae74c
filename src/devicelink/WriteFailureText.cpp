/*
 * Turns a WriteFailure into the parts of an alert and joins them into one message. headline and
 * phase each switch on the failure's kind and, for some kinds, its percent, limit, status or
 * reason. nextStep sorts the kinds into three pieces of advice. gadget describes the board's state
 * from GadgetState. failureAlertParts collects the five parts, and failureMessage lays them out as
 * one text that leaves the phase out.
 */
#include "WriteFailureText.h"

#include <chrono>
#include <cstring>

namespace zt3 {

namespace {

    // The sentences of a failed burn.
    std::string percentText(int percent) { return std::to_string(percent) + "%"; }
    // Shows whole minutes only from two minutes up, so a short limit is never rounded. 180000 ms
    // gives "3 分钟", while 90000 ms and 150000 ms give "90 秒" and "150 秒". The cast truncates, so
    // 1500 ms shows as 1 second.
    std::string durationText(std::chrono::milliseconds limit)
    {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit).count();
        if (seconds >= 120 && seconds % 60 == 0)
            return std::to_string(seconds / 60) + " 分钟";
        return std::to_string(seconds) + " 秒";
    }
    std::string stalledAt(int percent, std::chrono::milliseconds limit)
    {
        return "烧写停在 " + percentText(percent) + "：" + durationText(limit) + "没有新的进度，已停止";
    }
    std::string stalledBeforeStart(std::chrono::milliseconds limit)
    {
        return "烧写没有开始：" + durationText(limit) + "没有任何进度，已停止";
    }
    std::string deadlinePassed(std::chrono::milliseconds limit)
    {
        return "烧写超过 " + durationText(limit) + "仍未结束，已停止";
    }
    std::string deadlinePassedAt(std::chrono::milliseconds limit, int percent)
    {
        return deadlinePassed(limit) + "（停在 " + percentText(percent) + "）";
    }
    std::string stoppedAnswering(int percent) { return "主板在 " + percentText(percent) + " 时停止响应"; }
    std::string refused() { return "底层通信工具没有开始烧写"; }
    std::string crashed(int signal) { return "底层通信工具崩溃了（" + signalName(signal) + "）"; }
    std::string exitedWithoutReport(int status)
    {
        return "底层通信工具异常退出（状态 " + std::to_string(status) + "），没有给出任何说明";
    }
    std::string noProgress() { return "底层通信工具报告完成，却没有报告任何写入进度"; }
    std::string shortOfFull(int percent) { return "底层通信工具报告完成，但进度只到 " + percentText(percent); }
    std::string interrupted() { return "上次的烧写已经结束，但无法得知结果"; }
    std::string reportUnreadable() { return "烧写后读不懂主板的报告"; }
    std::string animationMismatch(const std::string& reason) { return "烧写后主板保存的动画与写入的不一致：" + reason; }

    std::string gadgetUntouched() { return "主板上的动画没有被改动。"; }
    std::string gadgetIncomplete() { return "主板上的动画现在不完整，重新烧写成功之前会显示乱码。"; }
    std::string gadgetUnknown() { return "无法确定主板上现在的动画是否完整。"; }

    std::string checkTheCable() { return "请检查 USB 数据线，重新连接设备并检测后，再次烧写。"; }
    std::string burnAgain() { return "请再次烧写；仍然失败时，请重新连接设备后再试。"; }
    std::string reconnectAndBurn() { return "请重新连接设备并检测，然后再次烧写。"; }

    std::string phaseStalled() { return "烧写停滞"; }
    std::string phaseDeadline() { return "烧写超时"; }
    std::string phaseStoppedAnswering() { return "主板停止响应"; }
    std::string phaseNotStarted() { return "烧写未开始"; }
    std::string phaseToolCrashed() { return "通信工具崩溃"; }
    std::string phaseToolExited() { return "通信工具异常退出"; }
    std::string phaseUnconfirmed() { return "写入未确认"; }
    std::string phaseInterrupted() { return "上次烧写结果未知"; }
    std::string phaseCheckFailed() { return "烧写后校验失败"; }
    // With no percent the phase stands alone; with 40 it gets "（40%）" appended, so a known 0 still
    // shows as 0%.
    std::string withPercent(const std::string& phase, std::optional<int> percent)
    {
        return percent ? phase + "（" + percentText(*percent) + "）" : phase;
    }

    std::string headline(const WriteFailure& failure)
    {
        // Only stalled and deadlinePassed check whether the percent is present. stoppedAnswering
        // and shortOfFull use this value directly, so a failure of those kinds without a percent
        // reads as 0%.
        const int percent = failure.percent.value_or(0);
        switch (failure.kind) {
        case WriteFailureKind::stalled:
            // A present percent, even 0, means progress was reported, and the text says where it
            // stopped. An empty one means no progress ever arrived, which gets the "did not start"
            // wording.
            return failure.percent ? stalledAt(percent, failure.limit) : stalledBeforeStart(failure.limit);
        case WriteFailureKind::deadlinePassed:
            return failure.percent ? deadlinePassedAt(failure.limit, percent) : deadlinePassed(failure.limit);
        case WriteFailureKind::stoppedAnswering:
            return stoppedAnswering(percent);
        case WriteFailureKind::refused:
            return refused();
        case WriteFailureKind::crashed:
            return crashed(failure.status);
        case WriteFailureKind::exitedWithoutReport:
            return exitedWithoutReport(failure.status);
        case WriteFailureKind::noProgress:
            return noProgress();
        case WriteFailureKind::shortOfFull:
            return shortOfFull(percent);
        case WriteFailureKind::interrupted:
            return interrupted();
        case WriteFailureKind::reportUnreadable:
            return reportUnreadable();
        case WriteFailureKind::animationMismatch:
            return animationMismatch(failure.reason);
        }
        // Reached only when kind holds a value outside the cases above, and then the headline is
        // empty.
        return {};
    }

    // Stalls, timeouts and a silent board point at the cable, while failures of the tool itself
    // ask for another burn. Every other kind asks to reconnect, detect and burn again.
    std::string nextStep(WriteFailureKind kind)
    {
        switch (kind) {
        case WriteFailureKind::stalled:
        case WriteFailureKind::deadlinePassed:
        case WriteFailureKind::stoppedAnswering:
            return checkTheCable();
        case WriteFailureKind::refused:
        case WriteFailureKind::crashed:
        case WriteFailureKind::exitedWithoutReport:
            return burnAgain();
        default:
            return reconnectAndBurn();
        }
    }

    // Unlike the headline, the deadline phase never carries a percent. Several kinds share one
    // label, so the phase alone cannot tell apart noProgress from shortOfFull, or reportUnreadable
    // from animationMismatch.
    std::string phase(const WriteFailure& failure)
    {
        switch (failure.kind) {
        case WriteFailureKind::stalled:
            return withPercent(phaseStalled(), failure.percent);
        case WriteFailureKind::deadlinePassed:
            return phaseDeadline();
        case WriteFailureKind::stoppedAnswering:
            return withPercent(phaseStoppedAnswering(), failure.percent);
        case WriteFailureKind::refused:
            return phaseNotStarted();
        case WriteFailureKind::crashed:
            return phaseToolCrashed();
        case WriteFailureKind::exitedWithoutReport:
            return phaseToolExited();
        case WriteFailureKind::noProgress:
        case WriteFailureKind::shortOfFull:
            return phaseUnconfirmed();
        case WriteFailureKind::interrupted:
            return phaseInterrupted();
        case WriteFailureKind::reportUnreadable:
        case WriteFailureKind::animationMismatch:
            return phaseCheckFailed();
        }
        return {};
    }

    std::string gadget(GadgetState state)
    {
        switch (state) {
        case GadgetState::untouched:
            return gadgetUntouched();
        case GadgetState::incomplete:
            return gadgetIncomplete();
        case GadgetState::unknown:
            return gadgetUnknown();
        }
        return {};
    }

} // namespace

// sigabbrev_np gives the abbreviation without its "SIG" prefix, or null for a number it does not
// know. An unknown signal is therefore shown as its bare number.
std::string signalName(int signal)
{
    if (const char* abbreviation = ::sigabbrev_np(signal))
        return std::string("SIG") + abbreviation;
    return std::to_string(signal);
}

FailureAlertParts failureAlertParts(const WriteFailure& failure)
{
    // The braced list fills FailureAlertParts in its declaration order: headline, gadget,
    // nextStep, details, then phase. Reordering those fields would silently swap the texts.
    return { headline(failure), gadget(failure.gadget()), nextStep(failure.kind), failure.details, phase(failure) };
}

std::string failureMessage(const FailureAlertParts& parts)
{
    // The headline gets a full stop and a blank line. The gadget sentence and the next step follow
    // without a separator, since each already ends with its own full stop.
    auto message = parts.headline + "。\n\n" + parts.gadget + parts.nextStep;
    // Details are added after another blank line only when there are any, so an empty one leaves
    // no trailing gap.
    if (!parts.details.empty())
        message += "\n\n" + parts.details;
    return message;
}

} // namespace zt3
