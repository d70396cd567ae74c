#include "JpegDataEnd.h"

#include "JpegFrameHeader.h"

#include "core/FileIO.h"
#include "core/PlatformError.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <algorithm>
#include <cstdio> // before jpeglib.h, which names FILE
#include <string>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace zt3 {

namespace {
    constexpr std::size_t pieceBytes = 64 * 1024;
    constexpr unsigned char endOfImage = 0xD9;

    std::uint64_t sizeOf(int fd)
    {
        struct stat status {};
        if (::fstat(fd, &status) != 0)
            throwPlatformError(errno, "");
        return static_cast<std::uint64_t>(status.st_size);
    }

    // Whether an end marker follows `from`. In a scan's data a 0xFF byte is always
    // followed by 0x00 or a restart marker, so 0xFF 0xD9 there is the end of the image.
    bool endMarkerFollows(int fd, std::uint64_t from, const std::atomic<bool>& stop)
    {
        const std::uint64_t size = sizeOf(fd);
        if (size >= from + 2 && readFileAt(fd, size - 2, 2, "") == "\xFF\xD9")
            return true;
        bool afterFF = false;
        for (std::uint64_t offset = from; offset < size && !stop;) {
            const std::string piece = readFileAt(fd, offset, pieceBytes, "");
            if (piece.empty())
                break;
            for (const char c : piece) {
                const auto byte = static_cast<unsigned char>(c);
                if (afterFF && byte == endOfImage)
                    return true;
                afterFF = byte == 0xFF;
            }
            offset += piece.size();
        }
        return false;
    }

    // libjpeg's source, error handler and what they saw, read through `fd` without
    // moving its position. The error manager comes first, so that libjpeg's pointer to it
    // is a pointer to the whole.
    struct Decoding {
        jpeg_error_mgr errors {};
        jpeg_source_mgr source {};
        std::jmp_buf failed {};
        int fd = -1;
        std::uint64_t offset = 0;
        std::vector<JOCTET> buffer = std::vector<JOCTET>(pieceBytes);
        // The rows of blocks decoded whole when the data ran out; -1 while it has not.
        long wholeBlockRows = -1;
    };

    Decoding& decodingOf(j_common_ptr info)
    {
        return *reinterpret_cast<Decoding*>(info->err);
    }

    [[noreturn]] void failDecoding(j_common_ptr info)
    {
        std::longjmp(decodingOf(info).failed, 1);
    }

    // Warnings are libjpeg's way of saying that data is missing; the first "premature
    // end of data segment" comes from the Huffman decoder asking for bits past the
    // data, inside the first row of blocks that cannot be finished.
    void noteMessage(j_common_ptr info, int level)
    {
        Decoding& decoding = decodingOf(info);
        if (level < 0 && info->err->msg_code == JWRN_HIT_MARKER && decoding.wholeBlockRows < 0)
            decoding.wholeBlockRows = static_cast<long>(reinterpret_cast<j_decompress_ptr>(info)->input_iMCU_row);
    }

    void startReading(j_decompress_ptr) { }
    void endReading(j_decompress_ptr) { }

    // At the end of the file libjpeg gets an end marker, as its own file source does.
    boolean readMore(j_decompress_ptr info)
    {
        Decoding& decoding = decodingOf(reinterpret_cast<j_common_ptr>(info));
        ssize_t got = -1;
        do
            got = ::pread(decoding.fd, decoding.buffer.data(), decoding.buffer.size(), static_cast<off_t>(decoding.offset));
        while (got < 0 && errno == EINTR);
        if (got <= 0) {
            WARNMS(info, JWRN_JPEG_EOF);
            decoding.buffer[0] = 0xFF;
            decoding.buffer[1] = endOfImage;
            got = 2;
        } else {
            decoding.offset += static_cast<std::uint64_t>(got);
        }
        info->src->next_input_byte = decoding.buffer.data();
        info->src->bytes_in_buffer = static_cast<std::size_t>(got);
        return TRUE;
    }

    void skipInput(j_decompress_ptr info, long count)
    {
        jpeg_source_mgr& source = *info->src;
        while (count > static_cast<long>(source.bytes_in_buffer)) {
            count -= static_cast<long>(source.bytes_in_buffer);
            readMore(info);
        }
        if (count > 0) {
            source.next_input_byte += count;
            source.bytes_in_buffer -= static_cast<std::size_t>(count);
        }
    }

    enum class Reading { whole, rowsMissing, multipleScans, refused, stopped };

    // Decodes at an eighth of the size until the data runs out. Holds nothing that a
    // jump out of libjpeg would have to destroy.
    Reading readRows(jpeg_decompress_struct& info, Decoding& decoding, const std::atomic<bool>& stop)
    {
        if (setjmp(decoding.failed) != 0)
            return Reading::refused;
        jpeg_read_header(&info, TRUE);
        if (jpeg_has_multiple_scans(&info))
            return Reading::multipleScans;
        info.scale_num = 1;
        info.scale_denom = 8;
        info.dct_method = JDCT_IFAST;
        info.do_fancy_upsampling = FALSE;
        info.do_block_smoothing = FALSE;
        jpeg_start_decompress(&info);
        // The row is libjpeg's own, freed with it.
        JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
            info.output_width * static_cast<JDIMENSION>(info.output_components), 1);
        while (info.output_scanline < info.output_height && decoding.wholeBlockRows < 0) {
            if (stop)
                return Reading::stopped;
            jpeg_read_scanlines(&info, row, 1);
        }
        return decoding.wholeBlockRows < 0 ? Reading::whole : Reading::rowsMissing;
    }
}

std::optional<SourceDamage> missingJpegData(int fd, const std::atomic<bool>& stop)
{
    const auto scan = firstScanData(fd);
    if (scan && endMarkerFollows(fd, *scan, stop))
        return std::nullopt;

    jpeg_decompress_struct info {};
    Decoding decoding;
    decoding.fd = fd;
    info.err = jpeg_std_error(&decoding.errors);
    decoding.errors.error_exit = failDecoding;
    decoding.errors.emit_message = noteMessage;
    jpeg_create_decompress(&info);
    // The picture's size was checked at inspection; this bounds what libjpeg itself holds.
    info.mem->max_memory_to_use = 256L * 1024 * 1024;
    decoding.source.init_source = startReading;
    decoding.source.fill_input_buffer = readMore;
    decoding.source.skip_input_data = skipInput;
    decoding.source.resync_to_restart = jpeg_resync_to_restart;
    decoding.source.term_source = endReading;
    info.src = &decoding.source;

    const Reading reading = readRows(info, decoding, stop);
    const long blockRows = decoding.wholeBlockRows;
    const long rowsPerBlockRow = static_cast<long>(info.max_v_samp_factor) * DCTSIZE;
    const long height = static_cast<long>(info.image_height);
    jpeg_destroy_decompress(&info);

    switch (reading) {
    case Reading::whole:
    case Reading::stopped:
        return std::nullopt;
    case Reading::rowsMissing: {
        const long rows = std::min(height, blockRows * rowsPerBlockRow);
        return SourceDamage { .kind = SourceDamage::Kind::rowsMissing,
            .rowsPercent = static_cast<int>(rows * 100 / std::max(height, 1L)) };
    }
    case Reading::multipleScans:
    case Reading::refused:
        break;
    }
    return SourceDamage { .kind = SourceDamage::Kind::dataEndsEarly };
}

} // namespace zt3
