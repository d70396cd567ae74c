#include "Inspection.h"

#include "AnimatedPng.h"
#include "AnimationTimeline.h"
#include "core/AppError.h"
#include "core/FileIO.h"
#include "ExifOrientation.h"
#include "GifCoverage.h"
#include "GifReader.h"
#include "JpegFrameHeader.h"
#include "PictureFile.h"
#include "PictureSizeLimit.h"
#include "PngChunks.h"
#include "core/OpenedFile.h"
#include "core/PlatformError.h"

#include <libheif/heif.h>

#include <QBuffer>
#include <QImageReader>

#include <cerrno>
#include <memory>
#include <system_error>
#include <unistd.h>

namespace zt3 {

namespace {
    // A file that cannot be opened or read (a missing file, a folder, no permission) cannot
    // be opened as an image source; nor can a FIFO or a device, which is refused before
    // anything waits on it or reads it without end.
    template <typename Step>
    auto openedOrRefused(Step step)
    {
        try {
            return step();
        } catch (const std::system_error&) {
            throw AppError(ErrorKind::cannotReadFile);
        }
    }

    std::span<const unsigned char> bytesOf(const std::string& data)
    {
        return { reinterpret_cast<const unsigned char*>(data.data()), data.size() };
    }

    // Hundredths of a second are summed as integers so that, say, twelve frames of
    // ten hundredths last exactly 1.2 seconds; each image counts as long as players show it.
    double loopDuration(const std::vector<std::optional<std::uint16_t>>& delays)
    {
        std::int64_t hundredths = 0;
        for (const auto& delay : delays)
            hundredths += shownDelayHundredths(delay);
        return static_cast<double>(hundredths) / 100.0;
    }

    InspectedMedia inspectGif(int fd)
    {
        const auto structure = openedOrRefused([&] {
            if (::lseek(fd, 0, SEEK_SET) != 0)
                throwPlatformError(errno, "");
            return readGifStructure(fd);
        });
        if (!structure || structure->delays.empty())
            throw AppError(ErrorKind::noImageInFile);
        // Some writers leave the logical screen at 0x0; the first image then gives the size.
        const bool screenHasSize = structure->screenWidth > 0 && structure->screenHeight > 0;
        const int width = screenHasSize ? structure->screenWidth : structure->firstImageWidth;
        const int height = screenHasSize ? structure->screenHeight : structure->firstImageHeight;
        if (width <= 0 || height <= 0)
            throw AppError(ErrorKind::noImageSize);
        requirePictureSizeWithinLimit(width, height);
        requireImageCountWithinLimit(static_cast<std::int64_t>(structure->delays.size()));
        requireAnimationPixelsWithinLimit(width, height, static_cast<std::int64_t>(structure->delays.size()));

        PictureInfo info;
        info.size = { static_cast<double>(width), static_cast<double>(height) };
        info.frameCount = static_cast<std::int64_t>(structure->delays.size());
        info.isAnimated = info.frameCount > 1;
        info.duration = info.isAnimated ? loopDuration(structure->delays) : 0.0;
        InspectedMedia inspected { info, MediaFormat::gif, std::move(structure->delays) };
        inspected.gifBreaksOff = !structure->reachedTrailer;
        inspected.gifCoverage = gifCoverage(*structure);
        return inspected;
    }

    PictureInfo stillOfDeclaredSize(const DeclaredSize& size)
    {
        if (size.width <= 0 || size.height <= 0)
            throw AppError(ErrorKind::noImageSize);
        requirePictureSizeWithinLimit(size.width, size.height);
        PictureInfo info;
        info.size = { static_cast<double>(size.width), static_cast<double>(size.height) };
        info.frameCount = 1;
        return info;
    }

    // The size of a picture whose file gives none ('ispe' is left out): libheif decodes it
    // all the same, so its size is the decoded one, as the file's transformations leave
    // it. Nothing when it does not decode. It is decoded as it is coded, no colours
    // converted.
    std::optional<DeclaredSize> decodedHeifSize(const heif_image_handle* handle)
    {
        heif_image* rawImage = nullptr;
        if (heif_decode_image(handle, &rawImage, heif_colorspace_undefined, heif_chroma_undefined, nullptr).code
            != heif_error_Ok)
            return std::nullopt;
        const std::unique_ptr<heif_image, decltype(&heif_image_release)> image(rawImage, heif_image_release);
        return DeclaredSize { heif_image_get_primary_width(image.get()), heif_image_get_primary_height(image.get()) };
    }

    PictureInfo inspectHeif(int fd)
    {
        const std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(), heif_context_free);
        if (!context)
            throw AppError(ErrorKind::noImageInFile);
        limitHeifImageSize(context.get());
        const heif_error read = heif_context_read_from_file(context.get(), descriptorPath(fd).c_str(), nullptr);
        requireHeifWithinSideLimit(read);
        if (read.code != heif_error_Ok)
            throw AppError(ErrorKind::noImageInFile);
        const int count = heif_context_get_number_of_top_level_images(context.get());
        if (count <= 0)
            throw AppError(ErrorKind::noImageInFile);
        heif_image_handle* rawHandle = nullptr;
        if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok)
            throw AppError(ErrorKind::noImageSize);
        const std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handle(
            rawHandle, heif_image_handle_release);
        // The size as the file presents it. libheif 1.15 gives no stored size free of
        // the coder's padding (its 'ispe' may be rounded up to whole coding blocks).
        DeclaredSize size { heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get()) };
        if (size.width <= 0 || size.height <= 0)
            size = decodedHeifSize(handle.get()).value_or(DeclaredSize {});
        PictureInfo info = stillOfDeclaredSize(size);
        info.frameCount = count;
        return info;
    }

    // An animated PNG plays its frames in one loop on the GIF timeline; a broken one is
    // its still, as viewers show it.
    void addPngAnimation(int fd, InspectedMedia& inspected)
    {
        PngAnimation animation = openedOrRefused([&] { return readPngAnimation(fd); });
        if (animation.kind == PngAnimation::Kind::broken)
            inspected.brokenAnimation = animation.problem;
        if (animation.kind != PngAnimation::Kind::animated)
            return;
        const auto count = static_cast<std::int64_t>(animation.delaysMicroseconds.size());
        requireImageCountWithinLimit(count);
        requireAnimationPixelsWithinLimit(static_cast<std::int64_t>(inspected.info.size.width),
            static_cast<std::int64_t>(inspected.info.size.height), count);
        std::int64_t period = 0;
        for (const std::int64_t delay : animation.delaysMicroseconds) {
            inspected.pngShownDelays.push_back(shownDelayMicroseconds(delay));
            period += inspected.pngShownDelays.back();
        }
        inspected.info.frameCount = count;
        inspected.info.isAnimated = true;
        inspected.info.duration = static_cast<double>(period) / 1e6;
    }
}

std::optional<InspectedMedia> inspectWithOwnReaders(int fd)
{
    const auto head = openedOrRefused([&] { return readFileAt(fd, 0, mediaFormatSniffLength, ""); });
    const MediaFormat format = sniffMediaFormat(bytesOf(head));
    switch (format) {
    case MediaFormat::gif:
        return inspectGif(fd);
    case MediaFormat::heif:
        return InspectedMedia { inspectHeif(fd), format, {} };
    case MediaFormat::webpAnimation:
        throw AppError(ErrorKind::animatedWebp);
    case MediaFormat::other:
        break;
    }
    // A JPEG's and a PNG's headers are read by our own readers, which give the size and
    // refuse what the decoder cannot read or what would make it allocate beyond the file.
    if (isJpegSignature(bytesOf(head))) {
        InspectedMedia inspected { stillOfDeclaredSize(openedOrRefused([&] { return requireSupportedJpegFrame(fd).size; })),
            format, {} };
        standUpright(inspected, fd);
        return inspected;
    }
    if (!isPngSignature(bytesOf(head)))
        return std::nullopt;
    InspectedMedia inspected { stillOfDeclaredSize(openedOrRefused([&] { return requireIntactPngChunks(fd); })),
        format, {} };
    addPngAnimation(fd, inspected);
    standUpright(inspected, fd);
    return inspected;
}

void standUpright(InspectedMedia& inspected, int fd)
{
    if (inspected.format == MediaFormat::other && turnsAQuarter(openedOrRefused([&] { return recordedOrientation(fd); })))
        std::swap(inspected.info.size.width, inspected.info.size.height);
}

InspectedMedia inspectWithQtReaders(QIODevice& device)
{
    // Qt's readers look at headers only here: size() and imageCount() decode no pixels.
    QImageReader reader(&device);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        throw AppError(ErrorKind::noImageInFile);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        throw AppError(ErrorKind::noImageSize);
    requirePictureSizeWithinLimit(size.width(), size.height());
    // Some handlers (TIFF) count pages from wherever size() left the file, so the
    // count comes from a reader of its own, from the start.
    device.seek(0);
    QImageReader counter(&device);
    counter.setDecideFormatFromContent(true);

    PictureInfo info;
    info.size = { static_cast<double>(size.width()), static_cast<double>(size.height()) };
    info.frameCount = std::max(counter.imageCount(), 1);
    return { info, MediaFormat::other, {} };
}

InspectedMedia inspectOpenedMedia(int fd)
{
    if (auto inspected = inspectWithOwnReaders(fd))
        return std::move(*inspected);
    const auto file = openedOrRefused([&] { return openPictureFile(fd); });
    InspectedMedia inspected = inspectWithQtReaders(*file);
    standUpright(inspected, fd);
    return inspected;
}

void requireKnownPictureStart(const std::string& head)
{
    if (sniffMediaFormat(bytesOf(head)) != MediaFormat::other || isJpegSignature(bytesOf(head))
        || isPngSignature(bytesOf(head)))
        return;
    QBuffer start;
    start.setData(head.data(), static_cast<qsizetype>(head.size()));
    start.open(QIODevice::ReadOnly);
    QImageReader reader(&start);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        throw AppError(ErrorKind::noImageInFile);
}

InspectedMedia inspectMediaAndFormat(const std::filesystem::path& sourceURL)
{
    const OpenedFile file(openedOrRefused([&] { return openRegularFile(sourceURL); }));
    return inspectOpenedMedia(file.fd());
}

PictureInfo inspectMedia(const std::filesystem::path& sourceURL)
{
    return inspectMediaAndFormat(sourceURL).info;
}

} // namespace zt3
