/*
 * Supplies the window's fixed labels, tool tips, dialog texts and accessible descriptions. Every
 * function except inkReachSample looks its literal up through translated() when called. Those that
 * carry data insert it with one QString::arg call, so a value holding "%2" is never read again as
 * a placeholder.
 */
#include "Texts.h"

#include "Sentence.h"

#include <QtGlobal>

namespace zt3 {

QString mainWindowTitle(const QString& version)
{
    // The version is inserted as given: "1.2.0" yields "ZT-3小工具 v1.2.0".
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "ZT-3小工具 v%1")).arg(version);
}

QString workbenchSubtitle() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "像素动画工作台")); }

QString deviceSectionTitle() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "01 / 设备连接")); }

QString notScannedStatus() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "尚未检测设备")); }

QString scanButtonTitle() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "检测设备")); }

QString materialSectionTitle() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "02 / 素材与转换")); }

// The screen's figures are part of the literal, not filled in, so each translation shows them as
// its translator writes them.
QString screenSummary() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "0.96寸 · 160×80 · ST7735 · 36帧")); }

QString chooseButtonTitle() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "选择 GIF / 图片…")); }

// Translated on its own, apart from chooseButtonTitle, whose source text begins with the same
// word.
QString choosingWord() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "选择")); }

QString orientationHeading() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "屏幕方向补偿")); }

QString orientationToolTip()
{
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "右侧预览与最终烧写数据使用相同的方向补偿。"));
}

QString scalingHeading() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "缩放方式")); }

QString scalingToolTip()
{
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "清晰像素适合像素画；平滑适合照片。预览与烧写数据随之更新。"));
}

QString sharpPixelsScaling() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "清晰像素")); }

QString smoothScaling() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "平滑")); }

QString wholePictureTitle() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "完整显示")); }

QString resetFramingTitle() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "重置取景")); }

QString previewFramingToolTip()
{
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "拖动画面或用方向键移动取景；滚轮或 +/- 键缩放（1–8 倍）。"));
}

QString materialAdvice()
{
    // The 36 frames and the 160×80 size are literal text here, in screenSummary,
    // previewSectionTitle and burnFormatLine. They do not come from a shared constant.
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "推荐 160×80（2:1）；GIF 自动采样为 36 帧，静态图片复制为 36 帧。"));
}

QString previewSectionTitle() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "03 / 输出预览（160 × 80）")); }

QString previewAccessibleName() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "输出预览")); }

QString burnButtonTitle() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "烧写到主板")); }

QString burnFormatLine() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "36 帧  /  RGB565  /  USB")); }

QString readBackTitle() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "写后回读校验")); }

QString readBackToolTip()
{
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "勾选后写完再回读 Flash 校验，稍慢；不勾选为极速写入。下次启动时保留此选择。"));
}

QString readyPhase() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "就绪")); }

QString emptyPreviewDescription()
{
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "尚无素材：黑色区域中显示“160 × 80”。"));
}

QString animatedPreviewDescription(int width, int height, int frames)
{
    // The numbers are written with QString::number and inserted in one arg call: 160, 80 and 36
    // give "转换结果：160 × 80，36 帧动画，循环播放。".
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "转换结果：%1 × %2，%3 帧动画，循环播放。"))
        .arg(QString::number(width), QString::number(height), QString::number(frames));
}

QString stillPreviewDescription(int width, int height)
{
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "转换结果：%1 × %2，静态图片。"))
        .arg(QString::number(width), QString::number(height));
}

QString previewFramingDescription(double zoom, double focusX, double focusY)
{
    // Each focus is multiplied by 100 and rounded with qRound, so focusX 0.257 is shown as 26. The
    // "%" after each placeholder stays literal. The zoom appears in zoomValue's "1.56×" form.
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "缩放 %1，焦点在左起 %2%、上起 %3%。"))
        .arg(zoomValue(zoom), QString::number(qRound(focusX * 100)), QString::number(qRound(focusY * 100)));
}

QString burnDoneAnnouncement() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "烧写完成。")); }

QString pictureDialogTitle() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "选择 GIF 或图片")); }

QString pictureDialogFilter()
{
    // Both cases are listed so that a native dialog that matches case-sensitively still
    // offers PHOTO.HEIC.
    return translated(QT_TRANSLATE_NOOP("ZT3Tool",
        "GIF 或图片 (*.gif *.GIF *.jpg *.JPG *.jpeg *.JPEG *.png *.PNG *.webp *.WEBP *.heic *.HEIC *.heif *.HEIF)"));
}

// Measured, never shown, so not translated: a translation into another script would
// bring a sample of its own script here.
QString inkReachSample() { return QStringLiteral("龍（）"); }

} // namespace zt3
