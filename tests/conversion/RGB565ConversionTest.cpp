/*
 * Tests kernels that pack 24-bit RGB pixels into 16-bit RGB565, keeping the top 5, 6 and 5 bits of
 * red, green and blue and writing the high byte first. Each kernel that rgb565Kernels() lists is
 * checked against a fixed table, against the first kernel on random data, and against an inline
 * formula. The random-data test also checks convertRGB24ToRGB565, the call that picks a kernel
 * itself.
 */
#include "conversion/RGB565Conversion.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace zt3 {
namespace {

    TEST(RGB565Conversion, KeepsTheTopBitsOfEachChannelHighByteFirst)
    {
        const struct {
            unsigned char r, g, b;
            unsigned char high, low;
        } cases[] = {
            { 255, 0, 0, 0xF8, 0x00 }, { 0, 255, 0, 0x07, 0xE0 }, { 0, 0, 255, 0x00, 0x1F },
            { 255, 255, 255, 0xFF, 0xFF }, { 0, 0, 0, 0x00, 0x00 }, { 8, 4, 8, 0x08, 0x21 },
            { 7, 3, 7, 0x00, 0x00 }, { 200, 100, 50, 0xCB, 0x26 },
        };
        for (const auto& kernel : rgb565Kernels()) {
            // Repeat the table so that the vector kernels see it in every position of a block.
            std::vector<unsigned char> in, expected;
            // The 8 cases repeated 13 times give 104 pixels.
            for (int repeat = 0; repeat < 13; ++repeat)
                for (const auto& c : cases) {
                    in.insert(in.end(), { c.r, c.g, c.b });
                    expected.insert(expected.end(), { c.high, c.low });
                }
            // The 0xAA fill makes any byte a kernel leaves unwritten show up as a mismatch.
            std::vector<unsigned char> out(expected.size(), 0xAA);
            kernel.convert(in.data(), out.data(), in.size() / 3);
            EXPECT_EQ(out, expected) << kernel.name;
        }
    }

    TEST(RGB565Conversion, EveryKernelMatchesThePlainLoopOnRandomData)
    {
        // The first kernel is the reference for all the others, so it must be the plain loop.
        ASSERT_EQ(rgb565Kernels().front().name, "plain");
        std::mt19937 random(20240611);
        std::uniform_int_distribution<int> byte(0, 255);
        // The sizes include zero and counts just below and above multiples of 16.
        for (std::size_t pixels : { 0, 1, 15, 16, 17, 31, 33, 47, 63, 97, 1001, 4099, 460'800, 460'801 }) {
            // Input and output sit at odd addresses, and the output has guard bytes after it.
            std::vector<unsigned char> in(3 * pixels + 1), reference(2 * pixels + 16, 0x5A);
            for (auto& value : in)
                value = static_cast<unsigned char>(byte(random));
            rgb565Kernels().front().convert(in.data() + 1, reference.data() + 1, pixels);
            for (const auto& kernel : rgb565Kernels()) {
                // The output starts with the same 0x5A fill as the reference, so any write outside
                // the 2 * pixels bytes after the offset breaks the equality.
                std::vector<unsigned char> out(reference.size(), 0x5A);
                kernel.convert(in.data() + 1, out.data() + 1, pixels);
                EXPECT_EQ(out, reference) << kernel.name << " " << pixels;
            }
            std::vector<unsigned char> out(reference.size(), 0x5A);
            convertRGB24ToRGB565(in.data() + 1, out.data() + 1, pixels);
            EXPECT_EQ(out, reference) << "dispatch " << pixels;
        }
    }

    TEST(RGB565Conversion, EveryColourOfOneChannelMapsLikeThePlainLoop)
    {
        std::vector<unsigned char> in;
        // The 768 pixels run red through every byte value three times, while the multiples by 7
        // and 13 wrap green and blue through other orders.
        for (int value = 0; value < 256 * 3; ++value)
            in.insert(in.end(), { static_cast<unsigned char>(value), static_cast<unsigned char>(value * 7),
                                    static_cast<unsigned char>(value * 13) });
        const std::size_t pixels = in.size() / 3;
        std::vector<unsigned char> expected(2 * pixels);
        for (std::size_t i = 0; i < pixels; ++i) {
            const unsigned value = ((in[3 * i] >> 3) << 11) | ((in[3 * i + 1] >> 2) << 5) | (in[3 * i + 2] >> 3);
            expected[2 * i] = static_cast<unsigned char>(value >> 8);
            expected[2 * i + 1] = static_cast<unsigned char>(value & 0xFF);
        }
        for (const auto& kernel : rgb565Kernels()) {
            std::vector<unsigned char> out(expected.size());
            kernel.convert(in.data(), out.data(), pixels);
            EXPECT_EQ(out, expected) << kernel.name;
        }
    }

} // namespace
} // namespace zt3
