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

    std::string netpbmHeader(const HeifStill& still)
    {
        const std::string size = std::to_string(still.width) + " " + std::to_string(still.height);
        if (!still.hasAlpha)
            return "P6\n" + size + "\n255\n";
        return "P7\nWIDTH " + std::to_string(still.width) + "\nHEIGHT " + std::to_string(still.height)
            + "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    }
}

HeifStill decodeHeifStill(const std::filesystem::path& sourcePath)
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
    HeifStill still;
    still.hasAlpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
    heif_image* rawImage = nullptr;
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
            still.hasAlpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, nullptr)
            .code
        != heif_error_Ok)
        throw AppError(ErrorKind::cannotDecodePicture);
    still.image.reset(rawImage, heif_image_release);
    still.pixels = heif_image_get_plane_readonly(rawImage, heif_channel_interleaved, &still.stride);
    still.width = heif_image_get_width(rawImage, heif_channel_interleaved);
    still.height = heif_image_get_height(rawImage, heif_channel_interleaved);
    const int channels = still.hasAlpha ? 4 : 3;
    if (!still.pixels || still.width <= 0 || still.height <= 0 || still.stride < still.width * channels)
        throw AppError(ErrorKind::cannotDecodePicture);
    // A file without its size ('ispe') was checked by nothing above; its decoded picture is.
    requirePictureSizeWithinLimit(still.width, still.height);
    return still;
}

const char* heifStillSuffix(const HeifStill& still)
{
    return still.hasAlpha ? ".pam" : ".ppm";
}

void writeHeifStill(const HeifStill& still, IntermediateFile& file)
{
    // Row by row, so the file never needs a second copy of the picture in memory.
    file.append(netpbmHeader(still));
    const std::size_t rowBytes = static_cast<std::size_t>(still.width) * (still.hasAlpha ? 4 : 3);
    for (int y = 0; y < still.height; ++y) {
        const unsigned char* row = still.pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(still.stride);
        file.append({ reinterpret_cast<const char*>(row), rowBytes });
    }
}

} // namespace zt3
