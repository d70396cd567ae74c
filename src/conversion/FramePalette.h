#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zt3 {

using RGB8 = std::array<std::uint8_t, 3>;

// One RGB565 value widened to 8 bits a channel by bit replication, as a panel drives it.
RGB8 gadgetColour(std::uint16_t rgb565);

// The colours of one frame of RGB565 pixels (high byte first) as a GIF shows them: a
// palette of at most 256 widened colours and the palette index of every RGB565 value
// that occurs in the frame.
struct FramePalette {
    std::vector<RGB8> colours;
    std::vector<std::uint8_t> indexOf; // by RGB565 value; meaningful for the frame's own values
};

// A frame of at most 256 colours gets them all, exactly. A frame of more is reduced to
// 256 by median cut over its colour histogram (each box split at the weighted median of
// its widest channel; a palette colour is its box's weighted mean), and each value
// takes its nearest palette colour. No dithering.
FramePalette framePalette(const unsigned char* rgb565, std::size_t pixelCount);

} // namespace zt3
