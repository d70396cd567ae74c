#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace zt3 {

// Converts `pixelCount` pixels of R, G, B bytes into RGB565 values stored high byte
// first: each channel keeps its top 5, 6 and 5 bits, no rounding, no dithering.
// `out` holds 2 * pixelCount bytes.
using RGB565Kernel = void (*)(const unsigned char* in, unsigned char* out, std::size_t pixelCount);

struct NamedRGB565Kernel {
    std::string_view name;
    RGB565Kernel convert;
};

// Every implementation this processor can run, the plain loop first and the fastest
// last. All of them give the same bytes.
const std::vector<NamedRGB565Kernel>& rgb565Kernels();

// The fastest of rgb565Kernels().
void convertRGB24ToRGB565(const unsigned char* in, unsigned char* out, std::size_t pixelCount);

} // namespace zt3
