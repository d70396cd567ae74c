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

inline constexpr const char* jpegDamagedMessage = "JPEG 文件已损坏，无法读取。";
inline constexpr const char* jpegArithmeticMessage = "不支持算术编码的 JPEG 图片，请先将它另存为普通 JPEG 或 PNG。";
inline constexpr const char* jpegLosslessMessage = "不支持无损编码的 JPEG 图片，请先将它另存为普通 JPEG 或 PNG。";
inline constexpr const char* jpegPrecisionMessage = "不支持每通道 12 位的 JPEG 图片，请先将它另存为 8 位 JPEG 或 PNG。";

} // namespace zt3
