/*
 * Turns any exception into one display line: application errors keep their own text, system errors
 * become a reason chosen by their error code plus the path they concern, and anything else falls
 * back to what(); line breaks in the result are flattened to spaces.
 */
#include "FailureText.h"

#include "AppError.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace zt3 {

namespace {
    std::string reasonOf(int error)
    {
        switch (error) {
        case ENOSPC:
        case EDQUOT:
            return "磁盘空间不足";
        case EACCES:
        case EPERM:
            return "没有权限";
        case EROFS:
            return "所在磁盘是只读的";
        case ENOENT:
            return "文件或文件夹不存在";
        case ENOTDIR:
            return "路径中有一项不是文件夹";
        case EISDIR:
            return "这是一个文件夹";
        case EINVAL:
            return "这不是普通文件";
        case EFBIG:
            return "超出文件大小限制";
        case ENAMETOOLONG:
            return "路径过长";
        case EIO:
            return "读写出错";
        default:
            // An unlisted code, such as ETIMEDOUT, shows its raw number instead of a reason.
            return "系统错误 " + std::to_string(error);
        }
    }

    // A system_error's what() is "<path>: <system text>"; the path is what we gave.
    std::string pathOf(const std::system_error& error)
    {
        // A filesystem_error carries its first path directly, so the text is parsed only for other
        // system errors; with no ": " in it the path is empty.
        if (const auto* filesystem = dynamic_cast<const std::filesystem::filesystem_error*>(&error))
            return filesystem->path1().string();
        const std::string text = error.what();
        const auto end = text.rfind(": ");
        return end == std::string::npos ? std::string() : text.substr(0, end);
    }

    std::string oneLine(std::string text)
    {
        for (char& c : text)
            if (c == '\n' || c == '\r')
                c = ' ';
        return text;
    }
}

std::string describeFailure(const std::exception& error)
{
    if (dynamic_cast<const AppError*>(&error))
        return oneLine(error.what());
    if (const auto* system = dynamic_cast<const std::system_error*>(&error)) {
        const std::string path = pathOf(*system);
        // With no path the reason ends in a full stop; otherwise a full-width colon comes before
        // the path.
        return oneLine(reasonOf(system->code().value()) + (path.empty() ? "。" : "：" + path));
    }
    return oneLine(error.what());
}

} // namespace zt3
