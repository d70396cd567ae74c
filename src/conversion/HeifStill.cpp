#include "HeifStill.h"

#include "core/AppError.h"
#include "core/FileIO.h"
#include "PictureSizeLimit.h"

#include <libheif/heif.h>

#include <memory>
#include <new>
#include <string>

namespace zt3 {

namespace {
    template <typename T, void (*release)(T*)>
    struct Releaser {
        void operator()(T* object) const { release(object); }
    };
    using Context = std::unique_ptr<heif_context, Releaser<heif_context, heif_context_free>>;
    using Handle = std::unique_ptr<heif_image_handle, Releaser<const heif_image_handle, heif_image_handle_release>>;
    using Image = std::unique_ptr<heif_image, Releaser<const heif_image, heif_image_release>>;

    std::string ppmHeader(int width, int height)
    {
        return "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    }

    // The same rounding as a premultiplied-alpha drawing surface: c * a / 255, to nearest.
    unsigned char premultiplied(unsigned char colour, unsigned char alpha)
    {
        return static_cast<unsigned char>((colour * alpha + 127) / 255);
    }
}

void writeHeifStillAsPPM(const std::filesystem::path& sourcePath, const std::filesystem::path& ppmPath)
{
    const Context context(heif_context_alloc());
    if (!context)
        throw AppError("无法读取这张图片。");
    limitHeifImageSize(context.get());
    const heif_error read = heif_context_read_from_file(context.get(), sourcePath.c_str(), nullptr);
    requireHeifWithinSideLimit(read);
    if (read.code != heif_error_Ok)
        throw AppError("无法读取这张图片。");
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok)
        throw AppError("无法解码这张图片。");
    const Handle handle(rawHandle);
    // Checked again here, before decoding: the file may have changed since inspection.
    requirePictureSizeWithinLimit(
        heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get()));

    // Without decoding options libheif applies the file's rotation, mirroring and crop.
    heif_image* rawImage = nullptr;
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code
        != heif_error_Ok)
        throw AppError("无法解码这张图片。");
    const Image image(rawImage);
    int stride = 0;
    const std::uint8_t* pixels = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (!pixels || width <= 0 || height <= 0 || stride < width * 4)
        throw AppError("无法解码这张图片。");

    std::string ppm;
    try {
        ppm = ppmHeader(width, height);
        const std::size_t headerSize = ppm.size();
        ppm.resize(headerSize + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
        auto* out = reinterpret_cast<unsigned char*>(ppm.data() + headerSize);
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* row = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
            for (int x = 0; x < width; ++x, out += 3) {
                const std::uint8_t* pixel = row + 4 * x;
                out[0] = premultiplied(pixel[0], pixel[3]);
                out[1] = premultiplied(pixel[1], pixel[3]);
                out[2] = premultiplied(pixel[2], pixel[3]);
            }
        }
    } catch (const std::bad_alloc&) {
        throw AppError("无法创建图片转换缓存。");
    }
    atomicWriteFile(ppmPath, ppm);
}

} // namespace zt3
