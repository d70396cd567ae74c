#pragma once

#include <cstdint>
#include <vector>

namespace zt3 {

// What is wrong with an animation whose chunks contradict each other.
enum class PngAnimationProblem {
    none,
    frameCount,   // the declared number of frames is not the number of frame controls
    sequence,     // the chunks' sequence numbers do not count up from 0
    frameArea,    // a frame outside the canvas, or a first frame that does not cover it
    frameData,    // a frame without its image data
    controlOrder, // the animation control after the image data
    cut,          // the file ends before its end chunk
};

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
    PngAnimationProblem problem = PngAnimationProblem::none; // for a broken one, for the log
};

// Walks the chunk headers of a PNG file ("acTL", "fcTL", "IDAT", "fdAT") and checks that
// they make one animation: the declared number of frames, sequence numbers counting
// from 0, every frame inside the canvas with its own data, the first one covering it.
// Reads at most 26 bytes of any chunk, through `fd` without moving its position; a read
// error is a platform error.
PngAnimation readPngAnimation(int fd);

// How long players show a frame: what the file says, except that 10 ms or less (as
// fast as a GIF's 1 hundredth) is shown for 100 ms, as for GIFs.
std::int64_t shownDelayMicroseconds(std::int64_t stored);

} // namespace zt3
