#include "StillDecodeCheck.h"

#include "QtFile.h"
#include "core/AppError.h"

#include <QImage>
#include <QImageReader>

namespace zt3 {

void requireDecodableStill(const std::filesystem::path& path)
{
    // Up to the largest picture ffmpeg accepts (about 268 million pixels, 4 bytes each).
    constexpr int allocationLimitMegabytes = 1100;
    const auto file = openQtFile(path);
    QImageReader reader(file.get());
    reader.setDecideFormatFromContent(true);
    reader.setAllocationLimit(allocationLimitMegabytes);
    const QImage image = reader.read();
    if (image.isNull())
        throw AppError("无法解码这张图片。");
}

} // namespace zt3
