#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zt3 {

// What the chunks of a PNG say about its animation, read without decoding any pixel.
struct PngAnimation {
    enum class Kind {
        still,    // not a PNG, no animation control chunk, or an animation of one frame
        animated, // frames that a player can show
        broken,   // an animation whose chunks contradict each other: viewers show the still
    };
    Kind kind = Kind::still;
    // Each frame's delay as the file stores it, in microseconds (a denominator of 0 counts
    // as 100); one per frame of an animation.
    std::vector<std::int64_t> delaysMicroseconds;
    std::string problem; // for a broken one, what is wrong, for the log
};

// Walks the chunk headers of a PNG file ("acTL", "fcTL", "IDAT", "fdAT") and checks that
// they make one animation: the declared number of frames, sequence numbers counting
// from 0, every frame inside the canvas with its own data, the first one covering it.
// Reads at most 26 bytes of any chunk.
PngAnimation readPngAnimation(const std::filesystem::path& path);

// How long players show a frame: what the file says, except that 10 ms or less (as
// fast as a GIF's 1 hundredth) is shown for 100 ms, as for GIFs.
std::int64_t shownDelayMicroseconds(std::int64_t stored);

} // namespace zt3
