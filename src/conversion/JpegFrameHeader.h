#pragma once

#include <span>

namespace zt3 {

// Whether the bytes start as a JPEG file does (a start-of-image marker, then a marker).
bool isJpegSignature(std::span<const unsigned char> head);

// Walks a JPEG's markers to its frame header and refuses the kinds the decoders here do
// not read, each with a message that names it: arithmetic coding, lossless coding, and
// samples of other than 8 bits (a 12-bit JPEG). A file that ends or breaks before its
// frame header is damaged. Reads at most a bounded amount, in small pieces.
void requireSupportedJpegFrame(int fd);

} // namespace zt3
