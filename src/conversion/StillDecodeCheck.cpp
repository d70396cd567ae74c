#include "StillDecodeCheck.h"

#include "core/AppError.h"

#include <QFile>
#include <QImage>
#include <QImageReader>

namespace zt3 {

void requireDecodableStill(const std::filesystem::path& path)
{
    // Up to the largest picture ffmpeg accepts (about 268 million pixels, 4 bytes each).
    constexpr int allocationLimitMegabytes = 1100;
    QImageReader reader(QFile::decodeName(path.c_str()));
    reader.setDecideFormatFromContent(true);
    reader.setAllocationLimit(allocationLimitMegabytes);
    const QImage image = reader.read();
    if (image.isNull())
        throw AppError("无法解码这张图片。");
}

} // namespace zt3
