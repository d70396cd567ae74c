// Feeds arbitrary bytes to libheif the way the HEIF path reads a file, then through the
// size checks that stand before any decoding: whatever a file declares, a picture that
// passes them fits the limit, and nothing else escapes but the size errors.
#include "conversion/PictureSizeLimit.h"
#include "core/AppError.h"

#include <libheif/heif.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {
void checkSize(int width, int height)
{
    try {
        zt3::requirePictureSizeWithinLimit(width, height);
    } catch (const zt3::AppError& error) {
        if (error.kind() != zt3::ErrorKind::pictureTooLarge && error.kind() != zt3::ErrorKind::coverTooLarge)
            std::abort();
        return;
    }
    if (width > 0 && height > 0) {
        const auto& screen = zt3::ScreenProfile::st7735_096;
        const auto cover = zt3::coverSize(width, height, screen);
        if (std::int64_t { width } * height > zt3::pictureSizeLimit
            || cover.width * cover.height > zt3::pictureSizeLimit || cover.width < screen.width
            || cover.height < screen.height)
            std::abort();
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(), heif_context_free);
    zt3::limitHeifImageSize(context.get());
    const heif_error read = heif_context_read_from_memory_without_copy(context.get(), data, size, nullptr);
    try {
        zt3::requireHeifWithinSideLimit(read);
    } catch (const zt3::AppError&) {
        return 0;
    }
    if (read.code != heif_error_Ok)
        return 0;
    heif_image_handle* handle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &handle).code != heif_error_Ok)
        return 0;
    const int width = heif_image_handle_get_width(handle);
    const int height = heif_image_handle_get_height(handle);
    heif_image_handle_release(handle);
    if (width > zt3::heifSideLimit || height > zt3::heifSideLimit)
        std::abort(); // libheif let a side past its limit through
    checkSize(width, height);
    // The same checks on sizes straight from the bytes, beyond what libheif would let through.
    if (size >= 8) {
        const auto word = [&](std::size_t at) {
            return static_cast<int>((std::uint32_t { data[at] } << 24 | std::uint32_t { data[at + 1] } << 16
                                       | std::uint32_t { data[at + 2] } << 8 | data[at + 3])
                & 0x7fffffff);
        };
        checkSize(word(0), word(4));
    }
    return 0;
}
