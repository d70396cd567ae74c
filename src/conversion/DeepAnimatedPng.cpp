/*
 * Throws deepAnimatedPng only when the PNG's pixel format reads as 16 bits a sample.
 */
#include "DeepAnimatedPng.h"

#include "PngPixelFormat.h"
#include "core/AppError.h"

namespace zt3 {

void refuseDeepAnimatedPng(int fd)
{
    const auto format = readPngPixelFormat(fd);
    if (format && format->bitDepth == 16)
        throw AppError(ErrorKind::deepAnimatedPng);
}

} // namespace zt3
