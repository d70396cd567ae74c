/*
 * Gives every user-visible string for scanning, material conversion, start and quit, later
 * launches and alerts, one function per text. Each one passes its source through QT_TRANSLATE_NOOP
 * under the "ZT3Tool" context, so the translation tools can collect it, and then through
 * translated() for the current language. Values go into %1-style placeholders with QString::arg(),
 * or are appended after the translated part. Numbers that need fixed decimals are written by
 * fixedDecimals().
 */
#include "Texts.h"

#include "Sentence.h"

#include <QtGlobal>

#include <cstdio>

namespace zt3 {

namespace {
    // A number with a fixed count of decimals, as the C library writes it: the material's
    // line has always been made that way, in the user's locale.
    QString fixedDecimals(double value, int decimals)
    {
        // The buffer is large enough for most doubles; snprintf cuts longer output to fit and
        // still ends it with a null.
        char text[400];
        // The precision comes from the argument list through "*"; for example, 1.5 with 2 decimals
        // gives "1.50", and 159.6 with 0 gives "160".
        std::snprintf(text, sizeof text, "%.*f", decimals, value);
        // The digits, sign and point produced here are read as Latin-1 text.
        return QString::fromLatin1(text);
    }
}

// ---- Device scan and presence ----

QString connectDeviceHint() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "请连接 ZT-3。")); }

QString scanningPhase() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "正在检测设备…")); }

QString scanDonePhase() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "设备检测完成")); }

QString scanFailedTitle() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "设备检测失败")); }

QString noDeviceFound() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "未检测到设备")); }

QString scanFailedLogLine(const QString& reason)
{
    // A single placeholder filled by one arg(); the reason is whatever text the caller passes.
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "设备检测失败：%1")).arg(reason);
}

QString deviceGonePhase() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "设备已断开")); }

QString deviceGoneLogLine() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "设备已断开。")); }

QString deviceDisconnectedStatus() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "● 设备未连接")); }

QString deviceReadyStatus() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "● 设备已连接，可烧写")); }

QString deviceMismatchedStatus()
{
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "● 设备已连接，但不是ZT-3屏幕配置"));
}

QString deviceMismatchTitle() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "不是ZT-3屏幕配置")); }

QString deviceMismatchExplanation()
{
    // Fixed text without placeholders; the screen sizes and frame count in it are part of the
    // translated string, not values taken from code.
    return translated(QT_TRANSLATE_NOOP(
        "ZT3Tool", "ZT-3小工具仅支持0.96寸160×80 ST7735、36帧布局。当前设备的屏幕驱动配置不匹配。"));
}

// ---- Material ----

QString convertingPhase() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "正在转换素材…")); }

QString convertedPhase() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "素材转换完成，尚未写入")); }

QString conversionStartLogLine(const QString& fileName)
{
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "开始解析 %1")).arg(fileName);
}

QString openFailedText(const QString& fileName, const QString& reason)
{
    // The reason on a line of its own: a long name is cut short in the alert, the reason never.
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "无法打开 %1：\n%2")).arg(fileName, reason);
}

QString missingFFmpegTitle() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "缺少 FFmpeg")); }

QString missingFFmpegExplanation()
{
    // The blank line keeps the install command on a paragraph of its own in the alert.
    return translated(QT_TRANSLATE_NOOP(
        "ZT3Tool", "GIF 和图片转换需要 FFmpeg。你的系统当前未找到它；可先执行：\n\nsudo apt install ffmpeg"));
}

QString animatedMaterialKind(bool gif, long long sourceFrames, double seconds)
{
    // Two whole patterns are kept, chosen by `gif`, so the format name is part of the translated
    // sentence rather than a filled value.
    const QString pattern = gif ? translated(QT_TRANSLATE_NOOP("ZT3Tool", "GIF · 源帧数 %1 · 周期 %2 秒"))
                                : translated(QT_TRANSLATE_NOOP("ZT3Tool", "APNG · 源帧数 %1 · 周期 %2 秒"));
    // Frame count as an integer and the period with two decimals, for example 36 frames and 2.4 s
    // give "36" and "2.40".
    return pattern.arg(QString::number(sourceFrames), fixedDecimals(seconds, 2));
}

QString stillMaterialKind(int frames)
{
    // The frame count goes through QString::number() before arg(), so it is placed as plain
    // digits.
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "静态图片 · 复制为 %1 帧")).arg(QString::number(frames));
}

// The source size arrives as doubles and is written rounded to whole pixels through
// fixedDecimals() with 0 decimals; the nine values fill %1 to %9 in order.
QString materialSummary(const QString& fileName, double sourceWidth, double sourceHeight, const QString& kind,
    int frames, int width, int height, long long frameIntervalMs, int bytes)
{
    // One pass over the placeholders: a "%2" in a file name stays as it is.
    return translated(QT_TRANSLATE_NOOP("ZT3Tool",
                          "%1\n源尺寸 %2×%3  ·  %4\n输出 %5 帧  ·  %6×%7  ·  每帧 %8 ms  ·  %9 字节"))
        .arg(fileName, fixedDecimals(sourceWidth, 0), fixedDecimals(sourceHeight, 0), kind, QString::number(frames),
            QString::number(width), QString::number(height), QString::number(frameIntervalMs),
            QString::number(bytes));
}

QString refusedWhileConfirmingPhase()
{
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "正在确认烧写，未打开新的素材"));
}

QString refusedWhileAlertPhase() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "请先关闭提示，未打开新的素材")); }

// ---- Start, end and failures ----

QString fixedLayoutLogLine()
{
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "ZT-3固定使用0.96寸160×80 ST7735、36帧布局；极速写入默认启用。"));
}

QString workspaceUnlockedLogLine(const QString& reason)
{
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "无法锁定工作区：%1")).arg(reason);
}

QString signalRefusedLogLine(const QString& signal)
{
    // The signal arrives already named by the caller, for example through signalName(), and is
    // placed as text.
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "收到 %1，但正在操作 Flash；不退出，当前操作继续。")).arg(signal);
}

QString signalQuitLogLine(const QString& signal)
{
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "收到 %1，退出。")).arg(signal);
}

QString impossibleMoveLogLine(const QString& from, const QString& to)
{
    // Both state names go in through one arg() call, so a "%2" inside the first name is not
    // replaced by the second.
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "内部错误：不能从 %1 转到 %2。")).arg(from, to);
}

QString failedPhase() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "失败")); }

QString failedTitle() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "操作失败")); }

QString errorLogLine(const QString& description)
{
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "错误：%1")).arg(description);
}

QString busyAlertTitle() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "正在操作 Flash")); }

QString busyAlertExplanation()
{
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "当前操作尚未结束。为避免留下不完整动画，请等待完成后再关闭。"));
}

// ---- Later launches ----

QString holderCameForwardLogLine()
{
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "此工作区已有一个工作台在运行；已请它把窗口带到前面。"));
}

QString holderOpeningLogLine(const QString& file)
{
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "此工作区已有一个工作台在运行；已把 %1 交给它转换。")).arg(file);
}

QString holderBusyLogLine(const QString& file)
{
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "此工作区已有一个工作台在运行，但它正忙，没有接受 %1。")).arg(file);
}

QString holderSilentLogLine()
{
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "此工作区已有一个工作台在运行，但它没有回应；本次启动结束。"));
}

QString holderUnreachableLogLine(const QString& reason)
{
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "此工作区已有一个工作台在运行，但无法把文件交给它：%1"))
        .arg(reason);
}

QString laterLaunchAskedForwardLogLine()
{
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "另一次启动请求显示窗口。"));
}

QString laterLaunchHandedLogLine(const QString& file)
{
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "另一次启动交来 %1。")).arg(file);
}

QString laterLaunchRefusedLogLine(const QString& file)
{
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "另一次启动交来 %1，但正在处理当前操作，未打开。")).arg(file);
}

QString laterLaunchWaitsLogLine(const QString& file)
{
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "另一次启动交来 %1；当前操作结束后打开。")).arg(file);
}

QString laterLaunchesUnheardLogLine(const QString& reason)
{
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "无法接收后来的启动请求：%1")).arg(reason);
}

QString unknownLaunchRequestLogLine()
{
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "收到一个无法识别的启动请求，已忽略。"));
}

// ---- Alerts ----

QString okButtonTitle() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "好")); }

QString confirmButtonTitle() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "确定")); }

QString showDetailsButtonTitle() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "显示详细信息")); }

QString hideDetailsButtonTitle() { return translated(QT_TRANSLATE_NOOP("ZT3Tool", "隐藏详细信息")); }

QString linesLeftOutNote(qsizetype count)
{
    // The count goes into arg() as an integer, so it is written in plain digits.
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "…（另有 %1 行未显示）")).arg(count);
}

QString selfClosingNoticeText(const QString& message)
{
    // The message takes %1 and the fixed sentence follows after a blank line.
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "%1\n\n此窗口将在 5 秒后自动关闭。")).arg(message);
}

// Leaving while busy, the workspace and its leftovers

QString conversionBusyTitle()
{
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "正在转换素材"));
}

QString conversionBusyText()
{
    // Explains in the text that quitting now stops the conversion and keeps none of its files.
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "素材转换尚未完成。现在退出会停止转换，本次转换生成的文件不会保留。"));
}

QString keepConvertingButton()
{
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "继续转换"));
}

QString stopAndQuitButton()
{
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "停止并退出"));
}

QString flashWriteBusyTitle()
{
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "正在写入 Flash"));
}

QString flashWriteBusyText()
{
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "写入尚未结束。为避免留下不完整动画，请等待写入完成后再关闭。"));
}

QString conversionStoppedBySignalLine(const QString& signalName)
{
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "收到 %1，停止正在进行的素材转换并退出。")).arg(signalName);
}

QString workspaceUnwritableTitle()
{
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "工作区无法写入"));
}

QString workspaceUnwritableText(const QString& folder)
{
    // The folder path sits between two blank lines, and the text mentions XDG_DATA_HOME as a way
    // to point the workspace at another folder.
    return translated(QT_TRANSLATE_NOOP("ZT3Tool",
                          "转换结果和备份都保存在工作区，但这个文件夹无法创建或写入：\n\n%1\n\n"
                          "请检查它的权限、所在磁盘是否只读，或让 XDG_DATA_HOME 指向一个可写入的文件夹。"))
        .arg(folder);
}

QString workspaceUnwritableLogLine(const QString& folder)
{
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "工作区无法写入：%1")).arg(folder);
}

QString leftoverRemovedLogLine(const QString& fileName)
{
    // The file name is appended after translation instead of going through arg(), so no
    // placeholder inside it can be replaced.
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "启动时删除了上次中断的操作留下的文件：")) + fileName;
}

QString interruptedSetFinishedLogLine(const QString& fileName)
{
    // Built the same way as the line above: translated prefix, then the file name appended as it
    // is.
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "启动时完成了上次中断时替换到一半的一组文件：")) + fileName;
}

} // namespace zt3
