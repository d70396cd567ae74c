#pragma once

#include "PictureInfo.h"

#include <cstdint>
#include <span>

namespace zt3 {

// Whether the bytes start with the PNG signature.
bool isPngSignature(std::span<const unsigned char> head);

// Walks a PNG's chunks from the header up to its first image data chunk before any
// decoder sees the file, and gives the size the header declares. Every chunk there must
// fit in the file, and the header must come first and hold a valid size and pixel format;
// otherwise the AppError ErrorKind::damagedPicture. A chunk that declares more bytes than
// the file holds (a 57-byte file declaring a 2 GB text chunk) is thus refused without
// allocating anything, where a library would first allocate what the chunk declares.
// Checksums are not held against the chunks: the decoder does not check them either, and
// shows a picture whose metadata carries a wrong one. Reads at most a bounded amount.
DeclaredSize requireIntactPngChunks(int fd);

} // namespace zt3
