#include "StillDecodeCheck.h"

#include "core/AppError.h"
#include "PictureFile.h"
#include "PictureSizeLimit.h"

#include <QImage>
#include <QImageReader>

namespace zt3 {

void requireDecodableStill(const std::filesystem::path& path)
{
    // Up to the largest picture converted, 4 bytes a pixel; inspection has refused larger
    // ones by their declared size already, this bounds what a lying header can cost.
    constexpr int allocationLimitMegabytes = static_cast<int>((pictureSizeLimit * 4 + (1 << 20) - 1) >> 20);
    const auto file = openPictureFile(path);
    QImageReader reader(file.get());
    reader.setDecideFormatFromContent(true);
    reader.setAllocationLimit(allocationLimitMegabytes);
    const QImage image = reader.read();
    if (image.isNull())
        throw AppError("无法解码这张图片。");
}

} // namespace zt3
