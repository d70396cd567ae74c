/*
 * Supplies the sentences the burn flow shows or logs: the refusals before a burn, the confirmation
 * dialog and its buttons, the progress phases, the closing log line and notice, the two ways a
 * burn is given up without writing, and the sleep-inhibit messages. Each function passes its
 * source text through translated() under the ZT3Tool context, which QT_TRANSLATE_NOOP marks for
 * extraction. None of them keeps state, so they can be called in any order. The confirmation text
 * is the one composed sentence: it nests an optional damage note into the material's line and a
 * write-check sentence into the body.
 */
#include "Texts.h"

#include "Sentence.h"
#include "conversion/SourceDamage.h"

#include <QtGlobal>

namespace zt3 {

QString checkDeviceFirst() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "请先检测设备。")); }

QString prepareMaterialFirst() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "请先选择并转换素材。")); }

QString burnNotYetTitle() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "还不能烧写")); }

QString burnConfirmationTitle() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "确认烧写离线动画")); }

namespace {
    // How the write is checked, as the confirmation words it.
    QString checkSentence(WriteCheck check)
    {
        // Only readBack gets the read-back wording; any other WriteCheck value is described as the
        // fast write that skips it.
        if (check == WriteCheck::readBack)
            return translated(QT_TRANSLATE_NOOP("ZT3Tool", "回读校验写入会逐页等待主板确认，写完后再回读 Flash 校验。"));
        return translated(QT_TRANSLATE_NOOP("ZT3Tool", "极速写入会逐页等待主板确认并跳过写后回读。"));
    }
}

// Fills the warning's three places: %1 is the material line, %2 is the orientation as the caller
// words it, and %3 is the check sentence. With no damage, the material line is just the name.
QString burnConfirmationText(const QString& materialName, const QString& orientation, WriteCheck check,
    const std::optional<SourceDamage>& damage)
{
    // The damage goes on a line of its own under the material's name.
    const QString material = damage
        ? translated(QT_TRANSLATE_NOOP("ZT3Tool", "%1\n注意：素材文件不完整，%2。写入的动画同样缺少这部分。"))
              .arg(materialName, missingSourcePart(*damage))
        : materialName;
    // One pass over the placeholders: a "%2" in the material's name stays as it is.
    return translated(QT_TRANSLATE_NOOP("ZT3Tool",
                          "程序将直接覆盖当前动画，不备份原素材。\n\n设备：ZT-3 · 0.96寸160×80 ST7735\n"
                          "素材：%1\n方向补偿：%2\n\n"
                          "%3修改 Flash 第 0–3599 页并维护0xFFE00动画布局，"
                          "不修改屏幕驱动或MCU固件。过程中请勿拔线、休眠或关闭程序。\n\n确认继续吗？"))
        .arg(material, orientation, checkSentence(check));
}

QString proceedButtonTitle() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "继续")); }

QString cancelButtonTitle() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "取消")); }

QString burnPreparingPhase() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "准备烧写…")); }

QString burnWritingPhase(WriteCheck check, double percent)
{
    // A fast write shows one phase throughout, whatever percent is. A read-back write shows the
    // writing phase below 100 and the verifying phase from 100 on, so 99.9 still reads as writing
    // and exactly 100 switches over.
    if (check == WriteCheck::fast)
        return translated(QT_TRANSLATE_NOOP("ZT3Tool", "正在极速写入动画"));
    if (percent < 100)
        return translated(QT_TRANSLATE_NOOP("ZT3Tool", "正在写入动画"));
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "正在回读校验…"));
}

QString burnDonePhase() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "完成")); }

QString burnDoneLogLine(WriteCheck check)
{
    // The log line names the check that ran: readBack confirms the read-back, and any other value
    // says it was skipped.
    if (check == WriteCheck::readBack)
        return translated(QT_TRANSLATE_NOOP("ZT3Tool", "逐页确认写入完成；已回读校验。"));
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "逐页确认写入完成；极速模式已跳过写后回读。"));
}

QString burnDoneNotice()
{
    return translated(QT_TRANSLATE_NOOP("ZT3Tool",
        "每一页均已收到主板确认，并已重新连接设备；未执行写后回读校验。\n\n"
        "现在可拔掉 USB 数据线；只供电时检查动画是否正常循环。"));
}

// The gadgetChanged texts cover a device that was confirmed and then disconnected, swapped for
// another, or no longer set up as ZT-3. The gadgetGoneBeforeBurn texts below cover a device
// already gone when the burn was confirmed. Both say nothing was written.
QString gadgetChangedPhase() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "设备已更换，未写入")); }

QString gadgetChangedLogLine()
{
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "设备在确认后已更换或断开，未写入任何内容。"));
}

QString gadgetChangedTitle() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "设备已更换")); }

QString gadgetChangedExplanation()
{
    return translated(QT_TRANSLATE_NOOP("ZT3Tool",
        "确认烧写之后，设备已断开、换成了另一台（端口或标识与确认时不同），或已不是ZT-3屏幕配置。"
        "为避免写错设备，本次没有写入任何内容。\n\n请确认连接的是要烧写的设备，再重新烧写。"));
}

QString gadgetGoneBeforeBurnPhase() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "设备已断开，未写入")); }

QString gadgetGoneBeforeBurnLogLine()
{
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "设备在烧写开始之前已断开，未写入任何内容。"));
}

QString gadgetGoneBeforeBurnTitle() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "设备已断开")); }

QString gadgetGoneBeforeBurnExplanation()
{
    return translated(QT_TRANSLATE_NOOP("ZT3Tool",
        "确认烧写时设备已断开，烧写没有开始，本次没有写入任何内容。\n\n请重新连接设备，检测到设备后再重新烧写。"));
}

QString sleepLockReason() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "正在写入 ZT-3")); }

// The reason, such as one built by the two functions below, follows the colon; the write carries
// on regardless.
QString sleepUnguardedLogLine(const QString& reason)
{
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "无法阻止系统休眠，写入照常进行：%1")).arg(reason);
}

QString noSystemBusReason(const QString& busError)
{
    // busError is set into the parentheses as given.
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "没有系统总线（%1）")).arg(busError);
}

QString logindKeptLockReason() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "logind 没有交回锁")); }

} // namespace zt3
