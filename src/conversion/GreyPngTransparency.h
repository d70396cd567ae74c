#pragma once

#include "IntermediateFile.h"

namespace zt3 {

// ffmpeg's PNG decoder ignores the transparent grey of a grey PNG of 1, 2 or 4 bits a
// sample (it compares the stored value with the sample already widened to 8 bits), so
// such a picture would be opaque where the file says transparent. Its palette twin
// decodes right: a palette PNG of the same depth stores its indices exactly as the grey
// one stores its samples, rows and filters included, so only the header changes, a
// palette of the greys is added and the transparency chunk names the transparent index.

// Whether the PNG read through `fd` is such a grey PNG whose transparent grey is one of
// its samples. Reads through `fd` without moving its position.
bool hasIgnoredGreyTransparency(int fd);

// Writes the palette twin of that PNG into `file`: every chunk as it is, the image data
// untouched, except the header (palette colour type), the palette and transparency
// before the first image data, and the chunks whose layout differs for a palette (the
// significant bits, the background colour) left out. An animation's chunks are copied
// too. Copies piece by piece up to the end chunk or the end of the file; writes nothing
// for any other file.
void writeGreyAsPalettePng(int fd, IntermediateFile& file);

} // namespace zt3
