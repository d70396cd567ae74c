#pragma once

#include "IntermediateFile.h"

#include <stop_token>

namespace zt3 {

// ffmpeg's APNG decoder cannot blend a frame of 16 bits a sample over the one before it
// ("not yet implemented"): it gives the first frame and drops the rest, even for the
// animations its own encoder writes. The conversion keeps 8 bits a sample of every
// colour anyway, so such an animation goes to ffmpeg as its 8-bit twin, which it plays.

// Whether the PNG read through `fd` has 16 bits a sample. Reads without moving its position.
bool hasSixteenBitSamples(int fd);

// Writes the 8-bit twin of that PNG into `file`: every frame's data (the image data and
// each frame's data chunks) inflated, unfiltered, each sample rounded to 8 bits and
// compressed again, interlaced as it was; a grey or RGB picture with a transparent
// colour gains an alpha channel that holds it, exact to the 16 bits. The header says 8
// bits; the frame controls and frame data are numbered anew; the chunks whose layout
// follows the depth (significant bits, background colour) are left out; every other
// chunk is copied as it is. A frame whose data ends early or does not inflate is written
// as far as it goes, for ffmpeg to judge. Memory stays within a few rows of the canvas.
// Fails with the AppError ErrorKind::cannotDecodePicture for a file that is no PNG of 16
// bits a sample or a frame control reaching outside the canvas, and with
// ConversionCancelled once `stop` is requested (checked between chunks).
void writeEightBitPng(int fd, IntermediateFile& file, const std::stop_token& stop);

} // namespace zt3
