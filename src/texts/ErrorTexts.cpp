/*
 * Turns errors into the sentences users read. An AppError's kind selects a translatable pattern
 * from errorSentences, and placeholderValues turns its numbers and texts into the values for %1,
 * %2 and so on. A std::system_error becomes a reason chosen by its error number plus the path it
 * concerns, built by platformFailureBytes. describeBytes gives UTF-8 bytes for logs and the
 * command line; describe wraps the same result in a QString for the window.
 */
#include "Texts.h"

#include "Sentence.h"
#include "core/AppError.h"

#include <QtGlobal>

#include <cerrno>
#include <filesystem>
#include <iterator>
#include <system_error>

namespace zt3 {

namespace {
    // Pairs an error kind with its source text, which is translated at lookup, not here.
    struct ErrorSentence {
        ErrorKind kind;
        const char* sentence;
    };

    // %1, %2, … are the error's numbers, then its texts (see Texts.h).
    constexpr ErrorSentence errorSentences[] = {
        // Reading and measuring a picture
        { ErrorKind::cannotReadFile, QT_TRANSLATE_NOOP("ZT3Tool", "无法读取这个文件。") },
        { ErrorKind::noImageInFile, QT_TRANSLATE_NOOP("ZT3Tool", "文件中没有可用图像。") },
        { ErrorKind::noImageSize, QT_TRANSLATE_NOOP("ZT3Tool", "无法读取图像尺寸。") },
        { ErrorKind::animatedWebp, QT_TRANSLATE_NOOP("ZT3Tool", "不支持动画 WebP 图片，请先将它转换为 GIF。") },
        { ErrorKind::pictureTooLarge, QT_TRANSLATE_NOOP("ZT3Tool", "图片尺寸过大：%1×%2 像素，上限为 %3 像素。") },
        { ErrorKind::coverTooLarge,
            QT_TRANSLATE_NOOP("ZT3Tool", "图片尺寸过大：%1×%2 像素铺满屏幕需放大到 %3×%4 像素，上限为 %5 像素。") },
        { ErrorKind::heifSideTooLong, QT_TRANSLATE_NOOP("ZT3Tool", "图片尺寸过大：边长超过 %1 像素，上限为 %2 像素。") },
        { ErrorKind::tooManyImages, QT_TRANSLATE_NOOP("ZT3Tool", "动画帧数过多：共 %1 帧，上限为 %2 帧。") },
        { ErrorKind::cannotReadPicture, QT_TRANSLATE_NOOP("ZT3Tool", "无法读取这张图片。") },
        { ErrorKind::cannotDecodePicture, QT_TRANSLATE_NOOP("ZT3Tool", "无法解码这张图片。") },
        { ErrorKind::animationTooLarge,
            QT_TRANSLATE_NOOP("ZT3Tool", "动画过大：共 %1 帧、每帧 %2×%3 像素，总像素数上限为 %4。") },
        { ErrorKind::damagedPicture, QT_TRANSLATE_NOOP("ZT3Tool", "图片文件已损坏，无法读取。") },
        { ErrorKind::damagedJpeg, QT_TRANSLATE_NOOP("ZT3Tool", "JPEG 文件已损坏，无法读取。") },
        { ErrorKind::arithmeticJpeg,
            QT_TRANSLATE_NOOP("ZT3Tool", "不支持算术编码的 JPEG 图片，请先将它另存为普通 JPEG 或 PNG。") },
        { ErrorKind::losslessJpeg,
            QT_TRANSLATE_NOOP("ZT3Tool", "不支持无损编码的 JPEG 图片，请先将它另存为普通 JPEG 或 PNG。") },
        { ErrorKind::deepJpeg,
            QT_TRANSLATE_NOOP("ZT3Tool", "不支持每通道 12 位的 JPEG 图片，请先将它另存为 8 位 JPEG 或 PNG。") },
        { ErrorKind::sourceStalled,
            QT_TRANSLATE_NOOP("ZT3Tool", "读取源文件超时：它所在的位置没有响应（例如网络位置或外接磁盘）。") },
        { ErrorKind::sourceChanged, QT_TRANSLATE_NOOP("ZT3Tool", "源文件在转换过程中被改动，请重新选择。") },

        // Converting
        { ErrorKind::undecodableFile,
            QT_TRANSLATE_NOOP("ZT3Tool", "无法解码这个文件：它可能已损坏，或使用了不支持的编码。") },
        { ErrorKind::conversionTimedOut,
            QT_TRANSLATE_NOOP("ZT3Tool", "素材转换超时：FFmpeg 在 %1 秒内没有完成，已停止。电脑当前过于繁忙，请稍后再试。") },
        { ErrorKind::conversionTooCostly,
            QT_TRANSLATE_NOOP("ZT3Tool", "素材转换已停止：FFmpeg 用了 %1 秒处理器时间仍未完成，这张图片解码太耗时。") },
        { ErrorKind::conversionStalled,
            QT_TRANSLATE_NOOP("ZT3Tool",
                "素材转换已停止：FFmpeg 已有 %1 秒没有任何进展。源文件可能无法读取（例如网络位置无响应）。") },
        { ErrorKind::conversionCancelled, QT_TRANSLATE_NOOP("ZT3Tool", "素材转换已取消。") },
        { ErrorKind::decodedImageCountDiffers,
            QT_TRANSLATE_NOOP("ZT3Tool",
                "GIF 文件已部分损坏：FFmpeg 解码出 %1 帧，而文件中有 %2 帧。请用图像编辑器打开这个 GIF 并重新保存，再用新文件试一次。") },
        { ErrorKind::decodedPngImageCountDiffers,
            QT_TRANSLATE_NOOP("ZT3Tool", "FFmpeg 解码出 %1 帧，而动画 PNG 文件中有 %2 帧。") },
        { ErrorKind::resultLength, QT_TRANSLATE_NOOP("ZT3Tool", "转换结果长度错误：应为 %1，实际为 %2。") },
        { ErrorKind::previewNotWritten, QT_TRANSLATE_NOOP("ZT3Tool", "预览生成失败：\n%1") },
        { ErrorKind::previewIncomplete, QT_TRANSLATE_NOOP("ZT3Tool", "预览生成失败：\n写出的预览文件不完整：%1") },
        { ErrorKind::orientedPreviewNotWritten, QT_TRANSLATE_NOOP("ZT3Tool", "方向预览生成失败：\n%1") },
        { ErrorKind::orientedPreviewIncomplete,
            QT_TRANSLATE_NOOP("ZT3Tool", "方向预览生成失败：\n写出的预览文件不完整：%1") },
        { ErrorKind::outputNotWritable, QT_TRANSLATE_NOOP("ZT3Tool", "无法写入输出文件（没有写入权限）：%1") },
        { ErrorKind::outputLinkDangles, QT_TRANSLATE_NOOP("ZT3Tool", "输出路径是指向不存在文件的符号链接：%1") },
        { ErrorKind::imageLength, QT_TRANSLATE_NOOP("ZT3Tool", "动画镜像必须正好是 %1 字节；实际为 %2。") },

        // The command line's arguments
        { ErrorKind::badOrientationNumber, QT_TRANSLATE_NOOP("ZT3Tool", "方向编号必须是 0、1、2 或 3。") },
        { ErrorKind::unknownLayout, QT_TRANSLATE_NOOP("ZT3Tool", "未知屏幕布局。") },
        { ErrorKind::prepareFilesNotDistinct,
            QT_TRANSLATE_NOOP("ZT3Tool", "源文件、动画镜像和预览 GIF 必须是三个不同的文件。") },

        // --prepare's framing options
        { ErrorKind::unknownOption, QT_TRANSLATE_NOOP("ZT3Tool", "未知选项：%1。") },
        { ErrorKind::repeatedOption, QT_TRANSLATE_NOOP("ZT3Tool", "选项 %1 只能给一次。") },
        { ErrorKind::missingOptionValue, QT_TRANSLATE_NOOP("ZT3Tool", "选项 %1 缺少取值。") },
        { ErrorKind::optionTakesNoValue, QT_TRANSLATE_NOOP("ZT3Tool", "选项 %1 不带取值。") },
        { ErrorKind::misplacedOption, QT_TRANSLATE_NOOP("ZT3Tool", "选项 %1 只能作为第一个参数。") },
        { ErrorKind::extraArgument, QT_TRANSLATE_NOOP("ZT3Tool", "多余的参数：%1。") },
        { ErrorKind::transformArgumentCount,
            QT_TRANSLATE_NOOP("ZT3Tool", "--transform 的参数个数不对：应为 INPUT OUTPUT ORIENTATION [st7735-096]。") },
        { ErrorKind::prepareArgumentCount,
            QT_TRANSLATE_NOOP("ZT3Tool", "--prepare 缺少参数：应为 SOURCE RAW PREVIEW [st7735-096] [选项…]。") },
        { ErrorKind::badScaleValue, QT_TRANSLATE_NOOP("ZT3Tool", "--scale 只能是 nearest 或 smooth。") },
        { ErrorKind::badFitValue, QT_TRANSLATE_NOOP("ZT3Tool", "--fit 只能是 cover 或 contain。") },
        { ErrorKind::badBackgroundValue,
            QT_TRANSLATE_NOOP("ZT3Tool", "--background 必须是六位十六进制颜色 RRGGBB，例如 1A2B3C。") },
        { ErrorKind::badZoomValue, QT_TRANSLATE_NOOP("ZT3Tool", "--zoom 必须是 1 到 8 之间的数。") },
        { ErrorKind::badFocusValue,
            QT_TRANSLATE_NOOP("ZT3Tool", "--focus 必须是两个 0 到 1 之间的数，用逗号分开，例如 0.5,0.3。") },

        // Finding the device tool
        { ErrorKind::deviceToolNotFound, QT_TRANSLATE_NOOP("ZT3Tool", "找不到底层通信工具 vexa.py。已查找：%1") },
        { ErrorKind::pythonNotFound, QT_TRANSLATE_NOOP("ZT3Tool", "找不到 python3；底层通信工具无法启动。") },

        // Asking the device
        { ErrorKind::deviceNoAnswer, QT_TRANSLATE_NOOP("ZT3Tool", "设备无响应") },
        // The device tool's own words, shown as they are.
        { ErrorKind::deviceReportRefused, "%1" },

        // Writing the gadget
        { ErrorKind::anotherWriteRuns,
            QT_TRANSLATE_NOOP("ZT3Tool", "另一次烧写仍在进行（开始于 %1），等它结束后才能再次烧写。") },
    };
    // Ties the table's length to ErrorKind::count, so adding a kind without a row stops the build.
    // Lookup searches by kind, so the rows need not follow the enum's order.
    static_assert(std::size(errorSentences) == static_cast<std::size_t>(ErrorKind::count),
        "every error kind has its sentence");

    // Maps an errno value to a sentence the user can act on; platformReason searches these rows in
    // order.
    struct PlatformReason {
        int errorNumber;
        const char* sentence;
    };

    // The failures a user can act on, in their words; any other is named by its number.
    constexpr PlatformReason platformReasons[] = {
        { ENOSPC, QT_TRANSLATE_NOOP("ZT3Tool", "磁盘空间不足") },
        { EDQUOT, QT_TRANSLATE_NOOP("ZT3Tool", "磁盘空间不足") },
        { EACCES, QT_TRANSLATE_NOOP("ZT3Tool", "没有权限") },
        { EPERM, QT_TRANSLATE_NOOP("ZT3Tool", "没有权限") },
        { EROFS, QT_TRANSLATE_NOOP("ZT3Tool", "所在磁盘是只读的") },
        { ENOENT, QT_TRANSLATE_NOOP("ZT3Tool", "文件或文件夹不存在") },
        { ENOTDIR, QT_TRANSLATE_NOOP("ZT3Tool", "路径中有一项不是文件夹") },
        { EISDIR, QT_TRANSLATE_NOOP("ZT3Tool", "这是一个文件夹") },
        { EINVAL, QT_TRANSLATE_NOOP("ZT3Tool", "这不是普通文件") },
        { EFBIG, QT_TRANSLATE_NOOP("ZT3Tool", "超出文件大小限制") },
        { ENAMETOOLONG, QT_TRANSLATE_NOOP("ZT3Tool", "路径过长") },
        { EIO, QT_TRANSLATE_NOOP("ZT3Tool", "读写出错") },
    };

    std::string platformReason(int errorNumber)
    {
        // The first match wins; ENOSPC and EDQUOT share one sentence, as do EACCES and EPERM. An
        // unlisted number is shown as 系统错误 followed by its decimal value.
        for (const auto& entry : platformReasons)
            if (entry.errorNumber == errorNumber)
                return translated(entry.sentence).toStdString();
        return filled(translated(QT_TRANSLATE_NOOP("ZT3Tool", "系统错误 %1")), { std::to_string(errorNumber) });
    }

    // The path a platform error concerns: a filesystem error names it; a system error's
    // what() reads "<path>: <system text>" (throwPlatformError).
    std::string pathOf(const std::system_error& error)
    {
        // A filesystem_error carries its first path directly, so no text parsing is needed.
        if (const auto* filesystem = dynamic_cast<const std::filesystem::filesystem_error*>(&error))
            return filesystem->path1().string();
        const std::string text = error.what();
        // Anything else relies on the "<path>: <text>" form and cuts at the last ": ", so "/tmp/a:
        // b: No space" yields "/tmp/a: b". A what() with no ": " gives an empty path.
        const auto end = text.rfind(": ");
        return end == std::string::npos ? std::string() : text.substr(0, end);
    }

    // The values of a sentence's placeholders: the numbers in decimal, then the texts. The
    // folders looked in for the device tool are one value, each folder on a line of its own;
    // a preview's write failure is one value, what happened to which path.
    std::vector<std::string> placeholderValues(const AppError& error)
    {
        std::vector<std::string> values;
        const auto& data = error.data();
        // A preview write failure needs both an error number and a path. When both are present,
        // only numbers[0] and texts[0] are used, combined into the single value for %1. If either
        // list is empty, the general rule below applies instead.
        if ((error.kind() == ErrorKind::previewNotWritten || error.kind() == ErrorKind::orientedPreviewNotWritten)
            && !data.numbers.empty() && !data.texts.empty()) {
            values.push_back(platformFailureBytes(static_cast<int>(data.numbers[0]), data.texts[0]));
            return values;
        }
        // Numbers come first, in decimal. pictureTooLarge's pattern, for example, takes its width,
        // height and limit as %1, %2 and %3 in that order, and texts follow after the last number.
        for (const auto number : error.data().numbers)
            values.push_back(std::to_string(number));
        // Each folder is prefixed with a newline, so the list starts on the line after 已查找： with
        // one folder per line, all as a single value after any numbers.
        if (error.kind() == ErrorKind::deviceToolNotFound) {
            std::string folders;
            for (const auto& folder : error.data().texts)
                folders += '\n' + folder;
            values.push_back(folders);
            return values;
        }
        values.insert(values.end(), error.data().texts.begin(), error.data().texts.end());
        return values;
    }

}

std::string platformFailureBytes(int errorNumber, const std::string& path)
{
    // A path of the platform error, turned into the reason for its number.
    const std::string reason = platformReason(errorNumber);
    // Without a path the reason stands alone with a full-width full stop; with one, the translated
    // "%1：%2" gives the reason, a colon, then the path.
    if (path.empty())
        return reason + translated(QT_TRANSLATE_NOOP("ZT3Tool", "。")).toStdString();
    return filled(translated(QT_TRANSLATE_NOOP("ZT3Tool", "%1：%2")), { reason, path });
}

std::string platformFailureBytes(const std::system_error& error)
{
    // Gives the same wording from a live error, using its code's value and the path pathOf
    // extracts.
    return platformFailureBytes(error.code().value(), pathOf(error));
}

std::string platformFailurePath(const std::system_error& error)
{
    // Exposes pathOf so a caller can escape the path before building the sentence itself, as
    // escapedDescription on the command line does.
    return pathOf(error);
}

QString errorSentence(ErrorKind kind)
{
    // Linear search over the table; a kind with no row gives an empty QString.
    for (const auto& entry : errorSentences)
        if (entry.kind == kind)
            return translated(entry.sentence);
    return {};
}

std::string describeBytes(const std::exception& error)
{
    // Only an AppError is filled from the table. Anything else, a system_error included, comes
    // back as its what() text.
    if (const auto* own = dynamic_cast<const AppError*>(&error))
        return filled(errorSentence(own->kind()), placeholderValues(*own));
    return error.what();
}

QString describe(const std::exception& error)
{
    // Converts the UTF-8 bytes to a QString for the window.
    return QString::fromStdString(describeBytes(error));
}

} // namespace zt3
