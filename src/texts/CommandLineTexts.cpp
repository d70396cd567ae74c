/*
 * Builds the text the command-line forms print: the single result line of --transform and
 * --prepare, the help, the no-display message, and the warning and error lines. Error lines first
 * go through escapedDescription, which runs each path and AppError text through loggedLineBytes
 * before the sentence is filled. They then go through oneLine, so a message with line breaks still
 * prints as a single line after "warning: " or "error: ".
 */
#include "Texts.h"

#include "LoggedLine.h"
#include "Sentence.h"
#include "core/AppError.h"

#include <system_error>

namespace zt3 {

std::string transformResultLine(int orientation, std::string_view layout, std::int64_t bytes)
{
    // Result lines are untranslated key=value fields, for example orientation=1 layout=st7735-096
    // bytes=921600.
    return filled(QStringLiteral("orientation=%1 layout=%2 bytes=%3"),
        { std::to_string(orientation), std::string(layout), std::to_string(bytes) });
}

std::string prepareResultLine(std::int64_t frames, std::string_view duration, std::int64_t width, std::int64_t height)
{
    return filled(QStringLiteral("frames=%1 duration=%2 size=%3x%4"),
        { std::to_string(frames), std::string(duration), std::to_string(width), std::to_string(height) });
}

std::string commandHelpText()
{
    // The command forms as the manual page gives them.
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", R"(用法：zt3tool [FILE]
      zt3tool --transform INPUT OUTPUT ORIENTATION [st7735-096]
      zt3tool --prepare SOURCE RAW PREVIEW [st7735-096] [OPTION...]
      zt3tool -h | --help | --version

不带命令形式时，zt3tool 打开它的窗口（需要图形显示），窗口打开后转换 FILE。

  --transform  把 921,600 字节的原始动画镜像 INPUT 旋转或镜像后写入 OUTPUT；
               ORIENTATION 为 0（不变）、1（旋转 180 度）、2（左右镜像）
               或 3（上下镜像）
  --prepare    把 GIF 或图片 SOURCE 转换为原始动画镜像 RAW 和预览 GIF PREVIEW；
               它的 OPTION 决定画面如何取景：
               --scale nearest|smooth、--dither、--fit cover|contain、
               --background RRGGBB、--zoom Z（1 到 8）、--focus FX,FY（0 到 1）；
               取值也可以用等号连写，例如 --zoom=2
  -h, --help   显示本说明
  --version    显示版本

每个命令形式输出一行结果并以状态 0 退出，或在标准错误上写出 "error: " 和原因并以
状态 1 退出。命令行本身写得不对（未知选项、参数缺少或多余）时，写出一行 "error: "
和原因并以状态 2 退出，不打开窗口。详见 zt3tool(1)。
)"))
        .toStdString();
}

std::string noDisplayLine()
{
    return translated(QT_TRANSLATE_NOOP("ZT3Tool",
               "无法打开窗口：找不到可用的图形显示（DISPLAY 或 WAYLAND_DISPLAY）。不用窗口的用法见 zt3tool --help。"))
        .toStdString();
}

namespace {
    // A sentence's line breaks become spaces, except after a heading's "：", where the
    // text simply goes on; runs of breaks count as one.
    std::string oneLine(const std::string& text)
    {
        // The comparison is bytewise. The full-width colon is several UTF-8 bytes and ends_with
        // matches them as a whole, while every other byte is copied unchanged.
        static const std::string headingEnd = "：";
        std::string line;
        bool inBreak = false;
        for (const char c : text) {
            if (c == '\n' || c == '\r') {
                inBreak = true;
                continue;
            }
            // A space is added only when text resumes after a break, so breaks at the start or end
            // vanish. For example, "\n甲\n\n乙\n" becomes "甲 乙", and "标题：\nx" becomes "标题：x".
            if (inBreak && !line.empty() && !line.ends_with(headingEnd))
                line += ' ';
            inBreak = false;
            line += c;
        }
        return line;
    }
}

std::string commandWarningLine(const SourceDamage& damage)
{
    return "warning: " + oneLine(sourceDamageText(damage).toStdString());
}

namespace {
    // The error with every name from outside escaped: a platform failure's path, an
    // AppError's texts (paths, options as given).
    std::string escapedDescription(const std::exception& error)
    {
        // A platform failure is rebuilt from its error number and its escaped path. An empty path
        // stays empty, so platformFailureBytes ends the reason with a full stop instead of adding
        // a path.
        if (const auto* platform = dynamic_cast<const std::system_error*>(&error)) {
            const std::string path = platformFailurePath(*platform);
            return platformFailureBytes(platform->code().value(), path.empty() ? path : loggedLineBytes(path));
        }
        // An exception that is neither kind is described by describeBytes unchanged. An AppError
        // is copied with each text escaped and described again under the same kind, so its numbers
        // pass through as they were.
        const auto* own = dynamic_cast<const AppError*>(&error);
        if (!own)
            return describeBytes(error);
        ErrorData data = own->data();
        for (auto& text : data.texts)
            text = loggedLineBytes(text);
        return describeBytes(AppError(own->kind(), data));
    }
}

std::string commandErrorLine(const std::exception& error, const std::string& file)
{
    const std::string description = oneLine(escapedDescription(error));
    // With a file name, the escaped name and the description are joined after "error: " by the
    // translated "%1：%2" pattern.
    if (file.empty())
        return "error: " + description;
    return "error: " + filled(translated(QT_TRANSLATE_NOOP("ZT3Tool", "%1：%2")), { loggedLineBytes(file), description });
}

std::string commandUsageErrorLine(const std::exception& error)
{
    // Called with the error alone, so the line has no file prefix; the pointer to --help is
    // appended straight after the description.
    return commandErrorLine(error)
        + translated(QT_TRANSLATE_NOOP("ZT3Tool", "用法见 zt3tool --help。")).toStdString();
}

} // namespace zt3
