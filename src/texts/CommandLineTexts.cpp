#include "Texts.h"

#include "Sentence.h"

namespace zt3 {

std::string transformResultLine(int orientation, std::string_view layout, std::int64_t bytes)
{
    return filled(QStringLiteral("orientation=%1 layout=%2 bytes=%3"),
        { std::to_string(orientation), std::string(layout), std::to_string(bytes) });
}

std::string prepareResultLine(std::int64_t frames, std::string_view duration, std::int64_t width, std::int64_t height)
{
    return filled(QStringLiteral("frames=%1 duration=%2 size=%3x%4"),
        { std::to_string(frames), std::string(duration), std::to_string(width), std::to_string(height) });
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
        static const std::string headingEnd = "：";
        std::string line;
        bool inBreak = false;
        for (const char c : text) {
            if (c == '\n' || c == '\r') {
                inBreak = true;
                continue;
            }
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

std::string commandErrorLine(const std::exception& error)
{
    const auto* platform = dynamic_cast<const std::system_error*>(&error);
    return "error: " + oneLine(platform ? platformFailureBytes(*platform) : describeBytes(error));
}

} // namespace zt3
