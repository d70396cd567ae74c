#pragma once

#include <cstdint>
#include <span>

namespace zt3 {

// Whether the bytes start with the PNG signature.
bool isPngSignature(std::span<const unsigned char> head);

// Walks a PNG's chunks from the header up to its first image data chunk before any
// image library sees the file. Every chunk there must fit in the file and carry its
// checksum, and the header must hold a valid size and pixel format; otherwise the
// AppError ErrorKind::damagedPicture. A chunk that declares more bytes than the file holds (a
// 57-byte file declaring a 2 GB text chunk) is thus refused without allocating
// anything, where a library would first allocate what the chunk declares. Reads at
// most a bounded amount, in small pieces.
void requireIntactPngChunks(int fd);

} // namespace zt3
