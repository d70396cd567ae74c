#include "PictureSizeLimit.h"

#include "core/AppError.h"

#include <libheif/heif.h>

#include <string>

namespace zt3 {

namespace {
    std::string sizeText(std::int64_t width, std::int64_t height)
    {
        return std::to_string(width) + "×" + std::to_string(height);
    }

    // Past this a side alone breaks the limit; it also keeps every product below in range.
    constexpr std::int64_t sideLimit = pictureSizeLimit;
}

CoverSize coverSize(std::int64_t width, std::int64_t height, const ScreenProfile& profile)
{
    // Rounded up: at least as large as the scaler's own rounding, so that the check
    // never lets through what the conversion then makes larger.
    if (width * profile.height >= height * profile.width)
        return { (width * profile.height + height - 1) / height, profile.height };
    return { profile.width, (height * profile.width + width - 1) / width };
}

void requirePictureSizeWithinLimit(std::int64_t width, std::int64_t height, const ScreenProfile& profile)
{
    if (width <= 0 || height <= 0)
        return;
    const std::string limitText = "，上限为 " + std::to_string(pictureSizeLimit) + " 像素。";
    if (width > sideLimit || height > sideLimit || width * height > pictureSizeLimit)
        throw AppError("图片尺寸过大：" + sizeText(width, height) + " 像素" + limitText);
    const CoverSize cover = coverSize(width, height, profile);
    if (cover.width * cover.height > pictureSizeLimit)
        throw AppError("图片尺寸过大：" + sizeText(width, height) + " 像素铺满屏幕需放大到 "
            + sizeText(cover.width, cover.height) + " 像素" + limitText);
}

void requireImageCountWithinLimit(std::int64_t count)
{
    if (count > animationImageLimit)
        throw AppError("动画帧数过多：共 " + std::to_string(count) + " 帧，上限为 " + std::to_string(animationImageLimit)
            + " 帧。");
}

void requireAnimationPixelsWithinLimit(std::int64_t width, std::int64_t height, std::int64_t count)
{
    if (count > 1 && width * height * count > animationPixelLimit)
        throw AppError("动画过大：共 " + std::to_string(count) + " 帧、每帧 " + sizeText(width, height) + " 像素，总像素数上限为 "
            + std::to_string(animationPixelLimit) + "。");
}

void limitHeifImageSize(heif_context* context)
{
    heif_context_set_maximum_image_size_limit(context, heifSideLimit);
}

void requireHeifWithinSideLimit(const heif_error& error)
{
    if (error.code != heif_error_Ok && error.subcode == heif_suberror_Security_limit_exceeded)
        throw AppError("图片尺寸过大：边长超过 " + std::to_string(heifSideLimit) + " 像素，上限为 "
            + std::to_string(pictureSizeLimit) + " 像素。");
}

} // namespace zt3
