#include "HeifStill.h"

#include "core/AppError.h"
#include "core/FileIO.h"
#include "PictureSizeLimit.h"

#include <libheif/heif.h>

#include <memory>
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

void writeHeifStillAsPPM(const std::filesystem::path& sourcePath, IntermediateFile& ppm)
{
    const Context context(heif_context_alloc());
    if (!context)
        throw AppError(ErrorKind::cannotReadPicture);
    limitHeifImageSize(context.get());
    const heif_error read = heif_context_read_from_file(context.get(), sourcePath.c_str(), nullptr);
    requireHeifWithinSideLimit(read);
    if (read.code != heif_error_Ok)
        throw AppError(ErrorKind::cannotReadPicture);
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok)
        throw AppError(ErrorKind::cannotDecodePicture);
    const Handle handle(rawHandle);
    // Checked again here, before decoding: the file may have changed since inspection.
    requirePictureSizeWithinLimit(
        heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get()));

    // Without decoding options libheif applies the file's rotation, mirroring and crop.
    // A picture without alpha is decoded to three bytes a pixel, a quarter less memory.
    const bool hasAlpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
    heif_image* rawImage = nullptr;
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
            hasAlpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, nullptr)
            .code
        != heif_error_Ok)
        throw AppError(ErrorKind::cannotDecodePicture);
    const Image image(rawImage);
    int stride = 0;
    const std::uint8_t* pixels = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    const int channels = hasAlpha ? 4 : 3;
    if (!pixels || width <= 0 || height <= 0 || stride < width * channels)
        throw AppError(ErrorKind::cannotDecodePicture);

    // Row by row, so the file never has a second copy of the picture in memory.
    ppm.append(ppmHeader(width, height));
    std::string row(static_cast<std::size_t>(width) * 3, '\0');
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
        if (!hasAlpha) {
            ppm.append({ reinterpret_cast<const char*>(in), row.size() });
            continue;
        }
        auto* out = reinterpret_cast<unsigned char*>(row.data());
        for (int x = 0; x < width; ++x, out += 3, in += channels) {
            out[0] = premultiplied(in[0], in[3]);
            out[1] = premultiplied(in[1], in[3]);
            out[2] = premultiplied(in[2], in[3]);
        }
        ppm.append(row);
    }
}

} // namespace zt3
