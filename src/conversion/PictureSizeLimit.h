#pragma once

#include "core/ScreenProfile.h"

#include <cstdint>

struct heif_context;
struct heif_error;

namespace zt3 {

// The largest picture converted, in pixels, for every format. 100 million pixels decode
// to 400 MB of RGBA, so that a conversion stays well within 2 GB however the picture is
// stored; the phone photos and animations people pick are far below it.
inline constexpr std::int64_t pictureSizeLimit = 100'000'000;

// The size a picture of width x height takes when scaled to cover the screen (the
// conversion scales it up or down that way before cutting out the middle).
struct CoverSize {
    std::int64_t width;
    std::int64_t height;
};
CoverSize coverSize(std::int64_t width, std::int64_t height, const ScreenProfile& profile);

// Throws the AppError pictureTooLarge or coverTooLarge, with the size and the limit, when the picture
// or the picture scaled to cover the screen (a very thin picture such as 1 x 65535 grows
// to 160 x 10485600) holds more than pictureSizeLimit pixels. Checked from the size a
// file declares, before anything is decoded. Sizes of 0 or less are left to the callers.
void requirePictureSizeWithinLimit(std::int64_t width, std::int64_t height,
    const ScreenProfile& profile = ScreenProfile::st7735_096);

// The most images an animation may hold. ffmpeg decodes every image in turn, at a tenth
// of a millisecond or more each (over a millisecond on a large screen), while a GIF can
// pack an image into 15 bytes: a file of a few megabytes would otherwise keep it busy for
// minutes. Real animations stay far below: 10000 images last over 16 minutes at 10 a second.
inline constexpr std::int64_t animationImageLimit = 10'000;

// Throws the AppError tooManyImages, with the count and the limit, beyond animationImageLimit.
void requireImageCountWithinLimit(std::int64_t count);

// The most pixels an animation may hold in all: ffmpeg draws every image on the full
// screen, so 10000 images of a 100-megapixel screen would keep it busy for over an hour.
// At this many a conversion takes about 10 seconds here; 1920 x 1080 for 1000 images fits.
inline constexpr std::int64_t animationPixelLimit = 2'000'000'000;

// Throws the AppError animationTooLarge, with the count, the size and the limit, when `count` images of width x height exceed
// animationPixelLimit. Sizes are those that passed requirePictureSizeWithinLimit.
void requireAnimationPixelsWithinLimit(std::int64_t width, std::int64_t height, std::int64_t count);

// The most pixels that the distinct images an animation's frames show may hold together.
// They are kept at their full size (4 bytes a pixel, in a file mapped into memory) so that
// nearest-neighbour takes every screen pixel from the picture itself: 36 distinct images of
// 3300 x 3300 fit.
inline constexpr std::int64_t shownPixelLimit = 400'000'000;

// Throws the AppError animationTooLarge, with the count, the size and shownPixelLimit, when
// `count` shown images of width x height exceed it.
void requireShownPixelsWithinLimit(std::int64_t width, std::int64_t height, std::int64_t count);

// libheif's own bound on the sides of any image (grid, tile, thumbnail) it reads, set
// on every context before a file is read. libheif checks it as it reads and decodes, so
// that no image inside a file can make it allocate beyond it, whatever the primary
// image declares.
inline constexpr int heifSideLimit = 32'768;
void limitHeifImageSize(heif_context* context);

// Throws the AppError heifSideTooLong when libheif refused a file under heifSideLimit; other errors
// are left to the caller.
void requireHeifWithinSideLimit(const heif_error& error);

} // namespace zt3
