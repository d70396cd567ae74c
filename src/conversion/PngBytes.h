#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace zt3 {

// The four bytes at `at` of `bytes` as a PNG stores numbers, most significant first;
// the caller has found them to be there.
std::uint32_t pngNumberAt(std::string_view bytes, std::size_t at);

// `value` as those four bytes.
std::string pngNumberBytes(std::uint32_t value);

// A whole chunk: the data's length, the type, the data and the CRC-32 of type and data.
std::string pngChunkBytes(std::string_view type, std::string_view data);

// Hands `count` bytes of the open file from `offset` on to `use`, in pieces of at most
// 64 KiB, as far as the file goes; reads without moving its position. A read error is a
// platform error.
void readInPieces(int fd, std::uint64_t offset, std::uint64_t count, const std::function<void(std::string_view)>& use);

} // namespace zt3
