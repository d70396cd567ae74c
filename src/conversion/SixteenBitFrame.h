#pragma once

#include "PngPixelFormat.h"

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zt3 {

// How the samples of a PNG of 16 bits a sample become 8-bit ones.
struct SampleLayout {
    int channels = 0;         // samples a pixel in the file
    int outputChannels = 0;   // at 8 bits: one more when a transparent colour becomes alpha
    int outputColourType = 0;
    std::optional<std::string> transparent; // a grey or RGB picture's transparent colour, as stored
};

// Nothing for a format other than 16 bits a sample of a valid colour type.
std::optional<SampleLayout> sampleLayout(const PngPixelFormat& format);

// One frame's image data of 16 bits a sample, recoded as it comes: inflated, unfiltered
// row by row, each sample rounded to the nearest of 8 bits' levels (a transparent colour
// to alpha), the rows led by filter type 0 and compressed again. Holds two rows at a
// time. Data past the frame's rows is not read; data that does not inflate, or a filter
// type PNG does not have, ends the frame where it is, for the decoder to judge.
class FrameRecoder {
public:
    // Receives the recoded zlib stream in pieces of about 64 KiB.
    using Emit = std::function<void(std::string_view)>;

    FrameRecoder(const SampleLayout& layout, std::vector<FramePass> passes, Emit emit);
    ~FrameRecoder();
    FrameRecoder(const FrameRecoder&) = delete;
    FrameRecoder& operator=(const FrameRecoder&) = delete;

    // The next part of the frame's zlib stream.
    void feed(std::string_view compressed);
    // Ends the recoded stream and hands over what is left of it.
    void finish();

private:
    void startPass();
    void take(std::span<const std::uint8_t> bytes);
    void endRow();
    void writeRow();
    void compress(int flush);
    void emitPending();

    SampleLayout m_layout;
    std::vector<FramePass> m_passes;
    Emit m_emit;
    z_stream m_inflater {};
    z_stream m_deflater {};
    std::size_t m_pass = 0;
    std::size_t m_rowsLeft = 0;
    std::vector<std::uint8_t> m_row, m_previous;
    std::size_t m_filled = 0;
    std::optional<unsigned> m_filterType;
    bool m_over = false;
    std::string m_pending;
};

} // namespace zt3
