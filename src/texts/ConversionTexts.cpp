/*
 * Words the notes about an imperfect source: how much of a damaged file could be read, and why an
 * animated PNG was converted as a still image. missingSourcePart gives the bare clause, which the
 * burn confirmation also embeds. sourceDamageText wraps that clause into a full sentence, and
 * conversionNoteText dispatches on the note's kind, so a damaged source reads the same in a note
 * as elsewhere.
 */
#include "Texts.h"

#include "Sentence.h"
#include "conversion/ConversionNote.h"

#include <QtGlobal>

#include <iterator>

namespace zt3 {

namespace {
    // In the order of PngAnimationProblem, none first.
    constexpr const char* pngAnimationProblems[] = {
        "",
        QT_TRANSLATE_NOOP("ZT3Tool", "动画 PNG 声明的帧数与帧控制块数不符"),
        QT_TRANSLATE_NOOP("ZT3Tool", "动画 PNG 的块序号不连续"),
        QT_TRANSLATE_NOOP("ZT3Tool", "动画 PNG 的帧超出画布或不覆盖整个画布"),
        QT_TRANSLATE_NOOP("ZT3Tool", "动画 PNG 的帧缺少图像数据"),
        QT_TRANSLATE_NOOP("ZT3Tool", "动画 PNG 的动画控制块位于图像数据之后"),
        QT_TRANSLATE_NOOP("ZT3Tool", "动画 PNG 在结束块之前中断"),
    };
    // conversionNoteText indexes this table directly by the enum value, so this check stops the
    // build if a problem is added to the enum without its sentence.
    static_assert(std::size(pngAnimationProblems) == static_cast<std::size_t>(PngAnimationProblem::cut) + 1);

    // These are only marked for extraction here; they are translated when a note is written, and
    // their placeholder is set by filled().
    const char* const brokenAnimatedPng = QT_TRANSLATE_NOOP("ZT3Tool", "动画 PNG 无法播放（%1），已按静态图片转换。");
    const char* const undecodableAnimatedPng = QT_TRANSLATE_NOOP("ZT3Tool", "动画 PNG 无法解码，已按静态图片转换：%1");
}

QString missingSourcePart(const SourceDamage& damage)
{
    switch (damage.kind) {
    case SourceDamage::Kind::rowsMissing:
        // rowsPercent is printed as a plain number before the percent sign, so 40 reads as 40%.
        return translated(QT_TRANSLATE_NOOP("ZT3Tool", "图片数据提前结束，只读到前 %1% 的行"))
            .arg(QString::number(damage.rowsPercent));
    case SourceDamage::Kind::dataEndsEarly:
        return translated(QT_TRANSLATE_NOOP("ZT3Tool", "图片数据提前结束，部分画面缺失"));
    case SourceDamage::Kind::gifBreaksOff:
        return translated(QT_TRANSLATE_NOOP("ZT3Tool", "GIF 在结尾之前中断，只有 %1 帧可读"))
            .arg(QString::number(damage.readableImages));
    }
    // A kind outside the three cases yields an empty string.
    return {};
}

QString sourceDamageText(const SourceDamage& damage)
{
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "文件不完整：%1。")).arg(missingSourcePart(damage));
}

QString conversionNoteText(const ConversionNote& note)
{
    switch (note.kind) {
    case ConversionNote::Kind::brokenAnimatedPng: {
        // note.problem picks the sentence by its enum position, and the translated problem fills
        // the single placeholder of the broken-PNG sentence.
        const QString problem = translated(pngAnimationProblems[static_cast<std::size_t>(note.problem)]);
        return QString::fromStdString(filled(translated(brokenAnimatedPng), { problem.toStdString() }));
    }
    case ConversionNote::Kind::undecodableAnimatedPng:
        return QString::fromStdString(
            filled(translated(undecodableAnimatedPng), { describeBytes(AppError(note.reasonKind, note.reason)) }));
    case ConversionNote::Kind::damagedSource:
        return sourceDamageText(note.damage);
    }
    return {};
}

} // namespace zt3
