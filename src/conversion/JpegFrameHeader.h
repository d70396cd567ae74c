#pragma once

#include "PictureInfo.h"

#include <cstdint>
#include <optional>
#include <span>

namespace zt3 {

// Whether the bytes start as a JPEG file does (a start-of-image marker, then a marker).
bool isJpegSignature(std::span<const unsigned char> head);

// Finds a JPEG's frame header and gives the size it declares. The kinds the decoders here
// do not read are refused, each with a message that names it: arithmetic coding, lossless
// coding, and samples of other than 8 bits (a 12-bit JPEG); a JPEG-LS frame is read at
// any precision. Markers are found as decoders
// find them: bytes between the end of a segment and the next marker (junk some cameras
// write, a segment shorter than its length says) are passed over, and a segment whose
// length runs past the end of the file is passed over as such bytes. Only a file that ends,
// or ends its picture, before any frame header is damaged. Reads in pieces, each byte of
// the file at most twice. Gives the size the frame declares and whether it is JPEG-LS.
struct JpegFrame {
    DeclaredSize size;
    bool lossless = false; // JPEG-LS: its pixels come out as they went in, not as colour planes
};
JpegFrame requireSupportedJpegFrame(int fd);

// Where a JPEG's first scan data starts, its markers found the same way (thumbnails in the
// segments before it hold end markers of their own); nothing when the file breaks off first.
std::optional<std::uint64_t> firstScanData(int fd);

} // namespace zt3
