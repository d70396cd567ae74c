#pragma once

namespace zt3 {

// ffmpeg's APNG decoder cannot blend a frame of 16 bits a sample over the one before it
// ("not yet implemented"): it gives the first frame and drops the rest. Showing the
// still instead would pass the default image, which may be no frame at all, off as the
// animation, so such a file is refused.

// Throws the AppError ErrorKind::deepAnimatedPng when the PNG read through `fd` has 16
// bits a sample; does nothing for any other file. Reads without moving its position.
void refuseDeepAnimatedPng(int fd);

} // namespace zt3
