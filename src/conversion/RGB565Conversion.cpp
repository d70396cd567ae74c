#include "RGB565Conversion.h"

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZT3_X86_KERNELS 1
#endif

namespace zt3 {

namespace {
    void convertPlain(const unsigned char* in, unsigned char* out, std::size_t pixelCount)
    {
        for (std::size_t i = 0; i < pixelCount; ++i) {
            const unsigned r = in[3 * i], g = in[3 * i + 1], b = in[3 * i + 2];
            const unsigned value = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
            out[2 * i] = static_cast<unsigned char>(value >> 8);
            out[2 * i + 1] = static_cast<unsigned char>(value);
        }
    }

#ifdef ZT3_X86_KERNELS
    // Both vector kernels work on 16 pixels (48 bytes in, three 16-byte loads) per
    // 128-bit lane. Shuffles gather the red, green and blue bytes of the 16 pixels
    // into one register each; the two output bytes are then
    //   high = (R & F8) | (G >> 5),   low = ((G << 3) & E0) | (B >> 3),
    // built with 16-bit shifts and byte masks, and interleaved high first.
    // Shuffle masks: for each of the three input blocks, where each channel byte of
    // pixels 0..15 sits (-1 where the block holds none of them).
    alignas(16) constexpr std::int8_t gather[3][3][16] = {
        // red
        { { 0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1 },
            { -1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14, -1, -1, -1, -1, -1 },
            { -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1, 4, 7, 10, 13 } },
        // green
        { { 1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1 },
            { -1, -1, -1, -1, -1, 0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1 },
            { -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14 } },
        // blue
        { { 2, 5, 8, 11, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1 },
            { -1, -1, -1, -1, -1, 1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1 },
            { -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 3, 6, 9, 12, 15 } },
    };

    __attribute__((target("ssse3"))) inline __m128i gatherMask(int channel, int block)
    {
        return _mm_load_si128(reinterpret_cast<const __m128i*>(gather[channel][block]));
    }

    __attribute__((target("ssse3"))) inline __m128i gatherChannel(int channel, __m128i a, __m128i b, __m128i c)
    {
        return _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, gatherMask(channel, 0)),
                                _mm_shuffle_epi8(b, gatherMask(channel, 1))),
            _mm_shuffle_epi8(c, gatherMask(channel, 2)));
    }

    __attribute__((target("ssse3"))) void convertSSSE3(const unsigned char* in, unsigned char* out, std::size_t pixelCount)
    {
        const __m128i highRed = _mm_set1_epi8(static_cast<char>(0xF8));
        const __m128i lowThreeBits = _mm_set1_epi8(0x07);
        const __m128i topThreeBits = _mm_set1_epi8(static_cast<char>(0xE0));
        const __m128i lowFiveBits = _mm_set1_epi8(0x1F);
        std::size_t i = 0;
        for (; i + 16 <= pixelCount; i += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * i + 16));
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * i + 32));
            const __m128i r = gatherChannel(0, a, b, c);
            const __m128i g = gatherChannel(1, a, b, c);
            const __m128i bl = gatherChannel(2, a, b, c);
            // The 16-bit shifts move bits across byte borders; the masks cut them off.
            const __m128i high = _mm_or_si128(_mm_and_si128(r, highRed), _mm_and_si128(_mm_srli_epi16(g, 5), lowThreeBits));
            const __m128i low = _mm_or_si128(
                _mm_and_si128(_mm_slli_epi16(g, 3), topThreeBits), _mm_and_si128(_mm_srli_epi16(bl, 3), lowFiveBits));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_unpacklo_epi8(high, low));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 16), _mm_unpackhi_epi8(high, low));
        }
        convertPlain(in + 3 * i, out + 2 * i, pixelCount - i);
    }

    // The bytes of one channel of 16 pixels sit at distinct positions of the three 16-byte
    // blocks (pixel p's byte of channel c is byte (3p + c) mod 16 of block (3p + c) / 16),
    // so two blends put them all in one register and a single shuffle orders them. That
    // spends one shuffle per channel instead of three.
    struct ChannelMasks {
        alignas(16) std::int8_t fromSecond[3][16]; // high bit: take the byte from block 1
        alignas(16) std::int8_t fromThird[3][16];  // high bit: take the byte from block 2
        alignas(16) std::int8_t order[3][16];      // shuffle into pixel order
    };

    constexpr ChannelMasks channelMasks = [] {
        ChannelMasks masks {};
        for (int channel = 0; channel < 3; ++channel)
            for (int j = 0; j < 16; ++j) {
                const int block = ((channel - j) % 3 + 3) % 3;
                masks.fromSecond[channel][j] = block == 1 ? -1 : 0;
                masks.fromThird[channel][j] = block == 2 ? -1 : 0;
                masks.order[channel][j] = static_cast<std::int8_t>((3 * j + channel) % 16);
            }
        return masks;
    }();

    __attribute__((target("avx2"))) inline __m256i broadcastMask(const std::int8_t (&mask)[16])
    {
        return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(mask)));
    }

    struct ChannelGather256 {
        __m256i fromSecond, fromThird, order;
    };

    __attribute__((target("avx2"))) inline ChannelGather256 channelGather256(int channel)
    {
        return { broadcastMask(channelMasks.fromSecond[channel]), broadcastMask(channelMasks.fromThird[channel]),
            broadcastMask(channelMasks.order[channel]) };
    }

    __attribute__((target("avx2"))) inline __m256i gatherChannel256(
        const ChannelGather256& masks, __m256i a, __m256i b, __m256i c)
    {
        const __m256i blended = _mm256_blendv_epi8(_mm256_blendv_epi8(a, b, masks.fromSecond), c, masks.fromThird);
        return _mm256_shuffle_epi8(blended, masks.order);
    }

    __attribute__((target("avx2"))) inline __m256i loadTwoBlocks(const unsigned char* low, const unsigned char* high)
    {
        return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)), 1);
    }

    // 32 pixels a step: pixels 0..15 in the low lanes, 16..31 in the high lanes.
    __attribute__((target("avx2"))) void convertAVX2(const unsigned char* in, unsigned char* out, std::size_t pixelCount)
    {
        const __m256i highRed = _mm256_set1_epi8(static_cast<char>(0xF8));
        const __m256i lowThreeBits = _mm256_set1_epi8(0x07);
        const __m256i topThreeBits = _mm256_set1_epi8(static_cast<char>(0xE0));
        const __m256i lowFiveBits = _mm256_set1_epi8(0x1F);
        const ChannelGather256 redMasks = channelGather256(0), greenMasks = channelGather256(1),
                               blueMasks = channelGather256(2);
        std::size_t i = 0;
        for (; i + 32 <= pixelCount; i += 32) {
            const unsigned char* source = in + 3 * i;
            const __m256i a = loadTwoBlocks(source, source + 48);
            const __m256i b = loadTwoBlocks(source + 16, source + 64);
            const __m256i c = loadTwoBlocks(source + 32, source + 80);
            const __m256i r = gatherChannel256(redMasks, a, b, c);
            const __m256i g = gatherChannel256(greenMasks, a, b, c);
            const __m256i bl = gatherChannel256(blueMasks, a, b, c);
            const __m256i high = _mm256_or_si256(
                _mm256_and_si256(r, highRed), _mm256_and_si256(_mm256_srli_epi16(g, 5), lowThreeBits));
            const __m256i low = _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi16(g, 3), topThreeBits),
                _mm256_and_si256(_mm256_srli_epi16(bl, 3), lowFiveBits));
            // Per lane: unpacklo holds pixels 0..7 (16..23), unpackhi 8..15 (24..31).
            const __m256i first = _mm256_unpacklo_epi8(high, low);
            const __m256i second = _mm256_unpackhi_epi8(high, low);
            // Four half stores put the lanes in pixel order without a cross-lane shuffle.
            unsigned char* target = out + 2 * i;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(target), _mm256_castsi256_si128(first));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(target + 16), _mm256_castsi256_si128(second));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(target + 32), _mm256_extracti128_si256(first, 1));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(target + 48), _mm256_extracti128_si256(second, 1));
        }
        convertSSSE3(in + 3 * i, out + 2 * i, pixelCount - i);
    }
#endif

    std::vector<NamedRGB565Kernel> supportedKernels()
    {
        std::vector<NamedRGB565Kernel> kernels { { "plain", convertPlain } };
#ifdef ZT3_X86_KERNELS
        __builtin_cpu_init();
        if (__builtin_cpu_supports("ssse3"))
            kernels.push_back({ "ssse3", convertSSSE3 });
        if (__builtin_cpu_supports("avx2"))
            kernels.push_back({ "avx2", convertAVX2 });
#endif
        return kernels;
    }
}

const std::vector<NamedRGB565Kernel>& rgb565Kernels()
{
    static const std::vector<NamedRGB565Kernel> kernels = supportedKernels();
    return kernels;
}

void convertRGB24ToRGB565(const unsigned char* in, unsigned char* out, std::size_t pixelCount)
{
    rgb565Kernels().back().convert(in, out, pixelCount);
}

} // namespace zt3
