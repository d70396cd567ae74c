/*
 * Turns a WriteFailure into the texts of a failed burn: a headline, a sentence on the gadget's
 * state, a next step and the short phase text. burnFailureTexts() calls one helper for each, and
 * every helper switches on the failure's kind; the gadget sentence follows WriteFailure::gadget().
 * Texts with values go through sentence(), which fills the translated pattern with std::string
 * values through filled(). The same file also gives the mismatch detail used by the headline, the
 * success message after a burn, and the texts for a write left running by an earlier window.
 */
#include "Texts.h"

#include "Sentence.h"
#include "devicelink/WriteOutcome.h"
#include "devicelink/WriteRecord.h"

#include <QtGlobal>

#include <chrono>

namespace zt3 {

namespace {

    // Translates `source`, hands it and `values` to filled(), and converts the result to QString;
    // sentences without placeholders pass no values.
    QString sentence(const char* source, const std::vector<std::string>& values = {})
    {
        return QString::fromStdString(filled(translated(source), values));
    }

    std::string percentText(int percent) { return std::to_string(percent); }

    // Whole minutes from two minutes on, seconds below.
    std::string durationText(std::chrono::milliseconds limit)
    {
        // duration_cast truncates, so 1500 ms is written as 1 s.
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit).count();
        // Minutes only when they are whole and at least two: 180 s gives "3 minutes", 60 s and 150
        // s stay in seconds.
        if (seconds >= 120 && seconds % 60 == 0)
            return filled(translated(QT_TRANSLATE_NOOP("ZT3Tool", "%1 分钟")), { std::to_string(seconds / 60) });
        return filled(translated(QT_TRANSLATE_NOOP("ZT3Tool", "%1 秒")), { std::to_string(seconds) });
    }

    QString stalled(const WriteFailure& failure)
    {
        // Without a percentage the tool never reported any, so the sentence speaks of no progress
        // at all rather than of a point where it stopped.
        if (!failure.percent)
            return sentence(QT_TRANSLATE_NOOP("ZT3Tool", "烧写没有开始：%1没有任何进度，已停止"),
                { durationText(failure.limit) });
        return sentence(QT_TRANSLATE_NOOP("ZT3Tool", "烧写停在 %1%：%2没有新的进度，已停止"),
            { percentText(*failure.percent), durationText(failure.limit) });
    }

    QString deadlinePassed(const WriteFailure& failure)
    {
        if (!failure.percent)
            return sentence(QT_TRANSLATE_NOOP("ZT3Tool", "烧写超过 %1仍未结束，已停止"), { durationText(failure.limit) });
        return sentence(QT_TRANSLATE_NOOP("ZT3Tool", "烧写超过 %1仍未结束，已停止（停在 %2%）"),
            { durationText(failure.limit), percentText(*failure.percent) });
    }

    QString headline(const WriteFailure& failure)
    {
        // The fallback 0 is used only by stoppedAnswering and shortOfFull, and judgeWrite()
        // produces those two kinds only when a percentage was reported.
        const auto percent = percentText(failure.percent.value_or(0));
        switch (failure.kind) {
        case WriteFailureKind::stalled:
            return stalled(failure);
        case WriteFailureKind::deadlinePassed:
            return deadlinePassed(failure);
        case WriteFailureKind::stoppedAnswering:
            return sentence(QT_TRANSLATE_NOOP("ZT3Tool", "主板在 %1% 时停止响应"), { percent });
        case WriteFailureKind::refused:
            return sentence(QT_TRANSLATE_NOOP("ZT3Tool", "底层通信工具没有开始烧写"));
        case WriteFailureKind::crashed:
            // For a crash the failure's status holds the signal number, which signalName() writes
            // as a name when the C library knows one.
            return sentence(QT_TRANSLATE_NOOP("ZT3Tool", "底层通信工具崩溃了（%1）"), { signalName(failure.status) });
        case WriteFailureKind::exitedWithoutReport:
            return sentence(QT_TRANSLATE_NOOP("ZT3Tool", "底层通信工具异常退出（状态 %1），没有给出任何说明"),
                { std::to_string(failure.status) });
        case WriteFailureKind::noProgress:
            return sentence(QT_TRANSLATE_NOOP("ZT3Tool", "底层通信工具报告完成，却没有报告任何写入进度"));
        case WriteFailureKind::shortOfFull:
            return sentence(QT_TRANSLATE_NOOP("ZT3Tool", "底层通信工具报告完成，但进度只到 %1%"), { percent });
        case WriteFailureKind::interrupted:
            return sentence(QT_TRANSLATE_NOOP("ZT3Tool", "上次的烧写已经结束，但无法得知结果"));
        case WriteFailureKind::reportUnreadable:
            return sentence(QT_TRANSLATE_NOOP("ZT3Tool", "烧写后读不懂主板的报告"));
        case WriteFailureKind::animationMismatch:
            return sentence(QT_TRANSLATE_NOOP("ZT3Tool", "烧写后主板保存的动画与写入的不一致：%1"),
                { failure.mismatch ? animationMismatchText(*failure.mismatch).toStdString() : std::string() });
        case WriteFailureKind::noStoredAnimation:
            return sentence(QT_TRANSLATE_NOOP("ZT3Tool", "烧写后主板报告没有保存任何动画，这次写入不可信"));
        case WriteFailureKind::readBackFailed:
            return sentence(QT_TRANSLATE_NOOP("ZT3Tool", "写后回读校验没有通过"));
        }
        // Every enumerator has its case above, so this is reached only for a value outside the
        // enum.
        return {};
    }

    QString gadget(GadgetState state)
    {
        // One sentence per GadgetState; the state itself comes from WriteFailure::gadget(), which
        // weighs the kind and the percentage.
        switch (state) {
        case GadgetState::untouched:
            return sentence(QT_TRANSLATE_NOOP("ZT3Tool", "主板上的动画没有被改动。"));
        case GadgetState::incomplete:
            return sentence(QT_TRANSLATE_NOOP("ZT3Tool", "主板上的动画现在不完整，重新烧写成功之前会显示乱码。"));
        case GadgetState::unknown:
            return sentence(QT_TRANSLATE_NOOP("ZT3Tool", "无法确定主板上现在的动画是否完整。"));
        }
        return {};
    }

    QString nextStep(WriteFailureKind kind)
    {
        // Failures that stopped mid-write point at the cable and reconnection; failures inside the
        // tool ask for a retry first; the rest share the default.
        switch (kind) {
        case WriteFailureKind::stalled:
        case WriteFailureKind::deadlinePassed:
        case WriteFailureKind::stoppedAnswering:
            return sentence(QT_TRANSLATE_NOOP("ZT3Tool", "请检查 USB 数据线，重新连接设备并检测后，再次烧写。"));
        case WriteFailureKind::refused:
        case WriteFailureKind::crashed:
        case WriteFailureKind::exitedWithoutReport:
            return sentence(QT_TRANSLATE_NOOP("ZT3Tool", "请再次烧写；仍然失败时，请重新连接设备后再试。"));
        case WriteFailureKind::noStoredAnimation:
            // A tool that only says it wrote is caught by its own read-back.
            return sentence(QT_TRANSLATE_NOOP("ZT3Tool", "请重新连接设备并检测，然后勾选“写后回读校验”再次烧写。"));
        default:
            return sentence(QT_TRANSLATE_NOOP("ZT3Tool", "请重新连接设备并检测，然后再次烧写。"));
        }
    }

    // The phase's short form, with the percentage where the write stopped part-way.
    QString withPercent(const char* phase, std::optional<int> percent)
    {
        if (!percent)
            return translated(phase);
        // For example, stalled at 42 gives the phase text followed by "（42%）"; only stalled and
        // stoppedAnswering use this, not deadlinePassed.
        return sentence(QT_TRANSLATE_NOOP("ZT3Tool", "%1（%2%）"), { translated(phase).toStdString(), percentText(*percent) });
    }

    QString phase(const WriteFailure& failure)
    {
        switch (failure.kind) {
        case WriteFailureKind::stalled:
            return withPercent(QT_TRANSLATE_NOOP("ZT3Tool", "烧写停滞"), failure.percent);
        case WriteFailureKind::deadlinePassed:
            return translated(QT_TRANSLATE_NOOP("ZT3Tool", "烧写超时"));
        case WriteFailureKind::stoppedAnswering:
            return withPercent(QT_TRANSLATE_NOOP("ZT3Tool", "主板停止响应"), failure.percent);
        case WriteFailureKind::refused:
            return translated(QT_TRANSLATE_NOOP("ZT3Tool", "烧写未开始"));
        case WriteFailureKind::crashed:
            return translated(QT_TRANSLATE_NOOP("ZT3Tool", "通信工具崩溃"));
        case WriteFailureKind::exitedWithoutReport:
            return translated(QT_TRANSLATE_NOOP("ZT3Tool", "通信工具异常退出"));
        case WriteFailureKind::noProgress:
        case WriteFailureKind::shortOfFull:
            return translated(QT_TRANSLATE_NOOP("ZT3Tool", "写入未确认"));
        case WriteFailureKind::interrupted:
            return translated(QT_TRANSLATE_NOOP("ZT3Tool", "上次烧写结果未知"));
        case WriteFailureKind::reportUnreadable:
        case WriteFailureKind::animationMismatch:
        case WriteFailureKind::noStoredAnimation:
            return translated(QT_TRANSLATE_NOOP("ZT3Tool", "烧写后校验失败"));
        case WriteFailureKind::readBackFailed:
            return translated(QT_TRANSLATE_NOOP("ZT3Tool", "回读校验失败"));
        }
        return {};
    }

    std::string intervalText(const std::optional<std::int64_t>& interval)
    {
        // An animation written with no interval reads as "unspecified"; otherwise the number with
        // "ms", for example 40 gives "40ms".
        if (!interval)
            return translated(QT_TRANSLATE_NOOP("ZT3Tool", "未指定")).toStdString();
        return std::to_string(*interval) + "ms";
    }

} // namespace

BurnFailureTexts burnFailureTexts(const WriteFailure& failure)
{
    // The four parts are built independently from the same failure; only the gadget sentence goes
    // through WriteFailure::gadget().
    return { headline(failure), gadget(failure.gadget()), nextStep(failure.kind), phase(failure) };
}

QString burnFailureLogLine(const BurnFailureTexts& texts)
{
    // The log line keeps the headline and the gadget sentence only; the next step and the phase
    // stay out of it.
    return sentence(QT_TRANSLATE_NOOP("ZT3Tool", "烧写失败：%1。%2"), { texts.headline.toStdString(), texts.gadget.toStdString() });
}

QString animationMismatchText(const AnimationMismatch& mismatch)
{
    const auto& written = mismatch.written;
    // Only the first difference found is described; for size, the stored width is paired with
    // storedHeight against the written width and height.
    switch (mismatch.difference) {
    case AnimationDifference::frames:
        return sentence(QT_TRANSLATE_NOOP("ZT3Tool", "主板保存了 %1 帧，写入的是 %2 帧"),
            { std::to_string(mismatch.stored), std::to_string(written.frames) });
    case AnimationDifference::size:
        return sentence(QT_TRANSLATE_NOOP("ZT3Tool", "主板保存的尺寸是 %1×%2，写入的是 %3×%4"),
            { std::to_string(mismatch.stored), std::to_string(mismatch.storedHeight), std::to_string(written.width),
                std::to_string(written.height) });
    case AnimationDifference::interval:
        return sentence(QT_TRANSLATE_NOOP("ZT3Tool", "主板保存的帧间隔是 %1ms，写入的是 %2"),
            { std::to_string(mismatch.stored), intervalText(written.intervalMs) });
    }
    return {};
}

QString burnSuccessMessage(bool reconnected, WriteCheck check)
{
    // Four messages, one per combination of read-back check and whether the device was found
    // again; each ends with the same unplug-and-check paragraph.
    if (check == WriteCheck::readBack) {
        if (reconnected)
            return sentence(QT_TRANSLATE_NOOP("ZT3Tool",
                "每一页均已收到主板确认，已回读校验，并已重新连接设备。\n\n"
                "现在可拔掉 USB 数据线；只供电时检查动画是否正常循环。"));
        return sentence(QT_TRANSLATE_NOOP("ZT3Tool",
            "每一页均已收到主板确认，已回读校验，但写入后没有重新找到设备，请重新连接后检测。\n\n"
            "现在可拔掉 USB 数据线；只供电时检查动画是否正常循环。"));
    }
    if (reconnected)
        return sentence(QT_TRANSLATE_NOOP("ZT3Tool",
            "每一页均已收到主板确认，并已重新连接设备；未执行写后回读校验。\n\n"
            "现在可拔掉 USB 数据线；只供电时检查动画是否正常循环。"));
    return sentence(QT_TRANSLATE_NOOP("ZT3Tool",
        "每一页均已收到主板确认，但写入后没有重新找到设备，请重新连接后检测；未执行写后回读校验。\n\n"
        "现在可拔掉 USB 数据线；只供电时检查动画是否正常循环。"));
}

QString earlierWriteRunningPhase()
{
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "上次的烧写仍在进行，结束前不能烧写…"));
}

QString earlierWriteRunningLog(const RecordedWrite& write)
{
    // The start time and the image go in as recorded, without reformatting.
    return sentence(QT_TRANSLATE_NOOP("ZT3Tool", "上次关闭的窗口留下的烧写仍在进行（开始于 %1，写入 %2）；等它结束后才能再次烧写。"),
        { write.started, write.image });
}

QString earlierWriteFinishedPhase()
{
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "上次的烧写已完成"));
}

QString earlierWriteFinishedMessage()
{
    // Fixed text without values, unlike the running-write log line above it.
    return translated(QT_TRANSLATE_NOOP("ZT3Tool",
        "上次关闭的窗口留下的烧写已经完成，每一页均已收到主板确认。\n\n请重新检测设备，确认动画是否正常循环。"));
}

} // namespace zt3
