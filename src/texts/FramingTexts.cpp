/*
 * Describes a framing in words for the window, the log and the notes, and names colours and zoom
 * values for the framing controls. framingParts builds the description piece by piece. framingNote
 * joins the pieces with " · " for display, while the log lines join them with a full-width comma.
 * The remaining functions are fixed labels and tooltips for the zoom, background and dither
 * controls.
 */
#include "Texts.h"

#include "Sentence.h"
#include "conversion/Framing.h"

#include <QStringList>

#include <cmath>

namespace zt3 {

namespace {
    constexpr RGB8 black { 0, 0, 0 };
    constexpr RGB8 white { 255, 255, 255 };

    // Exact comparison: only a focus of exactly 0.5, 0.5 counts as centred, so 0.5001 makes an
    // unzoomed cover framing read as manual.
    bool isCentred(const Framing& framing) { return framing.focusX == 0.5 && framing.focusY == 0.5; }

    // Black and white get words; any other colour falls back to its hex code, such as #1A2B3C.
    QString backgroundName(RGB8 colour)
    {
        if (colour == black)
            return translated(QT_TRANSLATE_NOOP("ZT3Tool", "黑色"));
        if (colour == white)
            return translated(QT_TRANSLATE_NOOP("ZT3Tool", "白色"));
        return colourCode(colour);
    }

    // The parts of a framing, each a few words, in the order the note reads them.
    QStringList framingParts(const Framing& framing)
    {
        const bool cover = framing.fit == Fit::cover;
        QStringList parts;
        // The first part is the mode. Contain reads as showing the whole picture. Cover reads as a
        // centred fill only at a zoom of exactly 1.0 with a centred focus, and as manual framing
        // otherwise.
        if (!cover)
            parts << translated(QT_TRANSLATE_NOOP("ZT3Tool", "完整显示"));
        else if (framing.zoom == 1.0 && isCentred(framing))
            parts << translated(QT_TRANSLATE_NOOP("ZT3Tool", "居中铺满"));
        else
            parts << translated(QT_TRANSLATE_NOOP("ZT3Tool", "手动取景"));
        parts << (framing.scale == ScaleFilter::smooth ? translated(QT_TRANSLATE_NOOP("ZT3Tool", "平滑缩放"))
                                                       : translated(QT_TRANSLATE_NOOP("ZT3Tool", "最近邻缩放")));
        // Zoom appears only when it is not exactly 1.0, formatted by zoomValue, so 1.5 gives 放大
        // 1.50×.
        if (framing.zoom != 1.0)
            parts << translated(QT_TRANSLATE_NOOP("ZT3Tool", "放大 %1")).arg(zoomValue(framing.zoom));
        if (cover) {
            parts << translated(QT_TRANSLATE_NOOP("ZT3Tool", "多余部分裁切"))
                  << translated(QT_TRANSLATE_NOOP("ZT3Tool", "不留黑边"));
            // Cover leaves no borders, so the background only matters for transparent areas and is
            // named only when it is not black. Contain always names the colour of its border bars.
            if (framing.background != black)
                parts << translated(QT_TRANSLATE_NOOP("ZT3Tool", "透明处%1")).arg(backgroundName(framing.background));
        } else {
            parts << translated(QT_TRANSLATE_NOOP("ZT3Tool", "%1补边")).arg(backgroundName(framing.background));
        }
        // Dither, when on, is the last part.
        if (framing.dither)
            parts << translated(QT_TRANSLATE_NOOP("ZT3Tool", "抖动"));
        return parts;
    }
}

QString colourCode(RGB8 colour)
{
    // Each channel becomes two zero-padded hex digits, then the whole string is uppercased: {26,
    // 43, 60} gives "#1a2b3c" and then "#1A2B3C".
    return QStringLiteral("#%1%2%3")
        .arg(colour[0], 2, 16, QLatin1Char('0'))
        .arg(colour[1], 2, 16, QLatin1Char('0'))
        .arg(colour[2], 2, 16, QLatin1Char('0'))
        .toUpper();
}

QString zoomValue(double zoom)
{
    // Always two decimals, so a zoom of 2 reads as 2.00×.
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "%1×")).arg(QString::number(zoom, 'f', 2));
}

QString framingNote(const Framing& framing)
{
    return framingParts(framing).join(QStringLiteral(" · "));
}

QString conversionDoneLogLine(int frames, int width, int height, long long frameIntervalMs, const Framing& framing)
{
    // The plain framing keeps the line that scripts reading the log have always seen.
    const QString how = framing == Framing {}
        ? translated(QT_TRANSLATE_NOOP("ZT3Tool", "最近邻居中铺满裁切，不留黑边"))
        : framingParts(framing).join(QStringLiteral("，"));
    // The four numbers are printed in decimal, and the framing description fills the last
    // placeholder.
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "素材已转换为 %1 帧、%2×%3，每帧 %4 ms；%5。"))
        .arg(QString::number(frames), QString::number(width), QString::number(height),
            QString::number(frameIntervalMs), how);
}

QString framingChangedLogLine(const Framing& framing)
{
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "取景已更新：%1。")).arg(framingParts(framing).join(QStringLiteral("，")));
}

QString framingsSetAsideLogLine(const QString& setAside, int kept)
{
    // setAside is the path the unreadable file was moved to, and kept is the count of entries
    // still read from it.
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "记住的取景文件无法完整读取，已原样移至 %1；保留了其中可读的 %2 项。"))
        .arg(setAside, QString::number(kept));
}

QString previewNote(const Framing& framing)
{
    // The shorter centred-crop wording is used only when keepsDefaultGeometry accepts the framing;
    // otherwise the note speaks of framing in general.
    if (keepsDefaultGeometry(framing))
        return translated(QT_TRANSLATE_NOOP("ZT3Tool", "预览与最终烧写使用相同的居中裁切和方向补偿。"));
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "预览与最终烧写使用相同的取景和方向补偿。"));
}

QString zoomOutTitle() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "缩小")); }

QString zoomInTitle() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "放大")); }

QString zoomHeading() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "缩放倍数")); }

QString backgroundHeading() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "背景色")); }

QString blackBackgroundChoice() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "黑色背景")); }

QString whiteBackgroundChoice() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "白色背景")); }

QString otherBackgroundChoice(const std::optional<RGB8>& chosen)
{
    // With a chosen colour the entry shows its code; otherwise it shows a generic other-colour
    // label.
    if (chosen)
        return translated(QT_TRANSLATE_NOOP("ZT3Tool", "背景 %1…")).arg(colourCode(*chosen));
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "其他颜色…"));
}

QString backgroundToolTip()
{
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "透明处和完整显示的边条使用此颜色。"));
}

QString backgroundDialogTitle() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "选择背景色")); }

QString ditherTitle() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "抖动")); }

QString ditherToolTip()
{
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "用细小的点阵表现 RGB565 放不下的渐变，减少色带。"));
}

} // namespace zt3
