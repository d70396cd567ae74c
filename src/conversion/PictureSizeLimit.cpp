/*
 * Checks picture and animation sizes against fixed limits and throws an AppError that carries the
 * numbers. The picture check tests each side first, so every later product stays in int64 range,
 * and then tests the size the picture takes once scaled to cover the screen.
 */
#include "PictureSizeLimit.h"

#include "core/AppError.h"

#include <libheif/heif.h>

namespace zt3 {

namespace {
    // Past this a side alone breaks the limit; it also keeps every product below in range.
    constexpr std::int64_t sideLimit = pictureSizeLimit;
}

CoverSize coverSize(std::int64_t width, std::int64_t height, const ScreenProfile& profile)
{
    // Rounded up: at least as large as the scaler's own rounding, so that the check
    // never lets through what the conversion then makes larger.
    if (width * profile.height >= height * profile.width)
        return { (width * profile.height + height - 1) / height, profile.height };
    // On a screen 160 wide, 1 x 65535 gives a width of 160 and a height of 65535 * 160 = 10485600.
    return { profile.width, (height * profile.width + width - 1) / width };
}

void requirePictureSizeWithinLimit(std::int64_t width, std::int64_t height, const ScreenProfile& profile)
{
    // Sizes of zero or less pass here without a throw.
    if (width <= 0 || height <= 0)
        return;
    // Once both sides are within 1e8, the product below and the cover products cannot overflow.
    if (width > sideLimit || height > sideLimit || width * height > pictureSizeLimit)
        throw AppError(ErrorKind::pictureTooLarge, { .numbers = { width, height, pictureSizeLimit } });
    const CoverSize cover = coverSize(width, height, profile);
    if (cover.width * cover.height > pictureSizeLimit)
        throw AppError(ErrorKind::coverTooLarge,
            { .numbers = { width, height, cover.width, cover.height, pictureSizeLimit } });
}

void requireImageCountWithinLimit(std::int64_t count)
{
    if (count > animationImageLimit)
        throw AppError(ErrorKind::tooManyImages, { .numbers = { count, animationImageLimit } });
}

void requireAnimationPixelsWithinLimit(std::int64_t width, std::int64_t height, std::int64_t count)
{
    // A single image is not held to this limit.
    if (count > 1 && width * height * count > animationPixelLimit)
        throw AppError(ErrorKind::animationTooLarge, { .numbers = { count, width, height, animationPixelLimit } });
}

void requireShownPixelsWithinLimit(std::int64_t width, std::int64_t height, std::int64_t count)
{
    if (width * height * count > shownPixelLimit)
        throw AppError(ErrorKind::animationTooLarge, { .numbers = { count, width, height, shownPixelLimit } });
}

void limitHeifImageSize(heif_context* context)
{
    // Sets the limit on this context, so it applies only to files read through it afterwards.
    heif_context_set_maximum_image_size_limit(context, heifSideLimit);
}

void requireHeifWithinSideLimit(const heif_error& error)
{
    // Only libheif's security-limit subcode becomes this error; success and every other failure
    // return to the caller.
    if (error.code != heif_error_Ok && error.subcode == heif_suberror_Security_limit_exceeded)
        throw AppError(ErrorKind::heifSideTooLong, { .numbers = { heifSideLimit, pictureSizeLimit } });
}

} // namespace zt3
