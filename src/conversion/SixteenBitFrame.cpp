/*
 * Turns one PNG frame's 16-bit image data into 8-bit image data while it streams. sampleLayout
 * decides the channel counts and whether a transparent colour becomes an alpha channel.
 * FrameRecoder chains zlib inflation, a byte-level row parser, PNG unfiltering, sample narrowing
 * and zlib deflation. Data arrives through feed and flows through take, endRow, writeRow and
 * compress in that order, with pass and row state kept between calls so that a row may span any
 * number of feeds. finish must come last, to close the deflate stream and hand over its tail.
 */
#include "SixteenBitFrame.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <new>

namespace zt3 {

namespace {
    // Scratch size for one inflate or deflate step. Pending compressed output is handed on once it
    // reaches 64 KiB.
    constexpr std::size_t bufferBytes = 16 * 1024;
    constexpr std::size_t emittedBytes = 64 * 1024;

    unsigned paeth(unsigned a, unsigned b, unsigned c)
    {
        const int p = static_cast<int>(a + b) - static_cast<int>(c);
        const int pa = std::abs(p - static_cast<int>(a)), pb = std::abs(p - static_cast<int>(b)),
                  pc = std::abs(p - static_cast<int>(c));
        // Ties go to the left byte first, then to the one above, as the PNG Paeth predictor
        // requires.
        return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
    }

    // Undoes a row's filter in place; false for a filter type PNG does not have.
    bool unfilter(unsigned type, std::vector<std::uint8_t>& row, const std::vector<std::uint8_t>& previous, std::size_t bpp)
    {
        if (type > 4)
            return false;
        for (std::size_t i = 0; i < row.size(); ++i) {
            // a is the byte one pixel to the left, b the one above, c the one above and to the
            // left. Bytes before the row start count as 0, and on a pass's first row `previous` is
            // all zeros.
            const unsigned a = i >= bpp ? row[i - bpp] : 0, b = previous[i], c = i >= bpp ? previous[i - bpp] : 0;
            const unsigned predicted = type == 1 ? a : type == 2 ? b : type == 3 ? (a + b) / 2 : type == 4 ? paeth(a, b, c) : 0;
            // The sum wraps modulo 256, as PNG filtering is defined; type 0 adds nothing.
            row[i] = static_cast<std::uint8_t>(row[i] + predicted);
        }
        return true;
    }
}

std::optional<SampleLayout> sampleLayout(const PngPixelFormat& format)
{
    // Indexed by PNG colour type: grey 1, RGB 3, grey with alpha 2, RGBA 4. Palette and the
    // undefined types 1 and 5 give 0 and are refused.
    static constexpr int channelsOfType[] { 1, 0, 3, 0, 2, 0, 4 };
    if (format.bitDepth != 16 || format.colourType < 0 || format.colourType > 6
        || channelsOfType[format.colourType] == 0)
        return std::nullopt;
    SampleLayout layout;
    layout.channels = channelsOfType[format.colourType];
    layout.outputChannels = layout.channels;
    layout.outputColourType = format.colourType;
    const bool withoutAlpha = format.colourType == 0 || format.colourType == 2;
    const std::size_t colourBytes = 2 * static_cast<std::size_t>(layout.channels);
    // Only a grey or RGB picture whose transparency value holds at least one pixel's bytes gets an
    // alpha channel. The first 2 x channels bytes are kept in their stored big-endian form.
    if (withoutAlpha && format.transparency && format.transparency->size() >= colourBytes) {
        layout.transparent = format.transparency->substr(0, colourBytes);
        layout.outputChannels = layout.channels + 1;
        layout.outputColourType = format.colourType + 4; // grey and alpha, RGBA
    }
    return layout;
}

FrameRecoder::FrameRecoder(const SampleLayout& layout, std::vector<FramePass> passes, Emit emit)
    : m_layout(layout)
    , m_passes(std::move(passes))
    , m_emit(std::move(emit))
{
    if (inflateInit(&m_inflater) != Z_OK)
        throw std::bad_alloc();
    // If the deflater cannot start, the inflater already set up is ended before throwing, because
    // the destructor does not run for a constructor that throws.
    if (deflateInit(&m_deflater, Z_DEFAULT_COMPRESSION) != Z_OK) {
        inflateEnd(&m_inflater);
        throw std::bad_alloc();
    }
    // Sets up the first pass's row buffers; with no passes it marks the frame over at once.
    startPass();
}

FrameRecoder::~FrameRecoder()
{
    inflateEnd(&m_inflater);
    deflateEnd(&m_deflater);
}

void FrameRecoder::feed(std::string_view compressed)
{
    m_inflater.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    m_inflater.avail_in = static_cast<uInt>(compressed.size());
    std::array<std::uint8_t, bufferBytes> inflated;
    // Until the input is used up and zlib holds back no output.
    while (!m_over) {
        m_inflater.next_out = inflated.data();
        m_inflater.avail_out = static_cast<uInt>(inflated.size());
        const int status = inflate(&m_inflater, Z_NO_FLUSH);
        // Whatever was inflated is parsed, even when inflate reports an end or an error.
        take({ inflated.data(), inflated.size() - m_inflater.avail_out });
        if (status != Z_OK)
            m_over = true; // the stream's end, or data that does not inflate
        // Input used up with room still left in the buffer means zlib has nothing more to give for
        // now.
        if (m_inflater.avail_in == 0 && m_inflater.avail_out > 0)
            return;
    }
}

void FrameRecoder::finish()
{
    compress(Z_FINISH);
    if (!m_pending.empty())
        emitPending();
}

void FrameRecoder::startPass()
{
    if (m_pass == m_passes.size()) {
        m_over = true;
        return;
    }
    // Two bytes a sample: a pass 10 pixels wide of RGB takes 10 x 3 x 2 = 60 bytes a row, not
    // counting the filter byte.
    const std::size_t stride = m_passes[m_pass].width * static_cast<std::size_t>(m_layout.channels) * 2;
    m_row.assign(stride, 0);
    m_previous.assign(stride, 0); // the first row of a pass has none above it
    m_filled = 0;
    m_rowsLeft = m_passes[m_pass].rows;
}

// Bytes of the filtered rows: each a filter type, then its samples.
void FrameRecoder::take(std::span<const std::uint8_t> bytes)
{
    for (std::size_t at = 0; at < bytes.size() && !m_over;) {
        // Each row starts with one filter-type byte. The samples after it fill m_row, which may
        // take several calls.
        if (!m_filterType) {
            m_filterType = bytes[at++];
            continue;
        }
        const std::size_t count = std::min(bytes.size() - at, m_row.size() - m_filled);
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), count,
            m_row.begin() + static_cast<std::ptrdiff_t>(m_filled));
        m_filled += count;
        at += count;
        if (m_filled == m_row.size())
            endRow();
    }
}

void FrameRecoder::endRow()
{
    if (!unfilter(*m_filterType, m_row, m_previous, static_cast<std::size_t>(m_layout.channels) * 2)) {
        m_over = true;
        return;
    }
    writeRow();
    // The unfiltered row becomes the next row's previous one, and the old buffer is reused and
    // overwritten by the next row's bytes.
    std::swap(m_row, m_previous);
    m_filled = 0;
    m_filterType.reset();
    if (--m_rowsLeft == 0) {
        ++m_pass;
        startPass();
    }
}

void FrameRecoder::writeRow()
{
    const std::size_t colourBytes = 2 * static_cast<std::size_t>(m_layout.channels);
    const std::size_t pixels = m_row.size() / colourBytes;
    // One output byte a sample, plus the alpha byte when one is added, after a leading 0 that
    // marks the row as unfiltered.
    std::string out(1 + pixels * static_cast<std::size_t>(m_layout.outputChannels), '\0');
    std::size_t to = 1;
    for (std::size_t pixel = 0; pixel < pixels; ++pixel) {
        const std::uint8_t* samples = m_row.data() + pixel * colourBytes;
        for (std::size_t sample = 0; sample < colourBytes; sample += 2) {
            const unsigned value = static_cast<unsigned>(samples[sample] << 8 | samples[sample + 1]);
            // Rounds 16 bits to the nearest of 256 levels: 65535 gives 255, and 0x8080 (32896)
            // gives (8388480 + 32767) / 65535 = 128.
            out[to++] = static_cast<char>((value * 255 + 32767) / 65535);
        }
        if (m_layout.transparent) {
            // The raw big-endian samples are compared with the stored transparent colour; a match
            // gets alpha 0 and anything else gets 255.
            const bool transparent = std::equal(
                m_layout.transparent->begin(), m_layout.transparent->end(), reinterpret_cast<const char*>(samples));
            out[to++] = transparent ? '\0' : '\xFF';
        }
    }
    m_deflater.next_in = reinterpret_cast<Bytef*>(out.data());
    m_deflater.avail_in = static_cast<uInt>(out.size());
    compress(Z_NO_FLUSH);
}

void FrameRecoder::compress(int flush)
{
    std::array<char, bufferBytes> compressed;
    for (;;) {
        m_deflater.next_out = reinterpret_cast<Bytef*>(compressed.data());
        m_deflater.avail_out = static_cast<uInt>(compressed.size());
        const int status = deflate(&m_deflater, flush);
        m_pending.append(compressed.data(), compressed.size() - m_deflater.avail_out);
        if (m_pending.size() >= emittedBytes)
            emitPending();
        // With Z_NO_FLUSH the loop stops once deflate has taken all its input and left room in the
        // buffer; with Z_FINISH it runs until the stream ends.
        const bool drained = flush == Z_NO_FLUSH && m_deflater.avail_in == 0 && m_deflater.avail_out > 0;
        if (status == Z_STREAM_END || status == Z_STREAM_ERROR || drained)
            return;
    }
}

void FrameRecoder::emitPending()
{
    m_emit(m_pending);
    m_pending.clear();
}

} // namespace zt3
