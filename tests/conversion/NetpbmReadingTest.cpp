// The PAM header that ffmpeg writes before each working picture: what is accepted, what
// is refused before any pixel is read, and where the pixels start.
#include "conversion/NetpbmReading.h"

#include <gtest/gtest.h>

#include <string>

namespace zt3 {
namespace {

    // Builds a header in the form readPamHeader accepts by default (depth 4, RGB_ALPHA, MAXVAL
    // 255). Each field is a string so that a case can write a malformed number exactly as it is.
    std::string header(const std::string& width, const std::string& height, const std::string& depth = "4",
        const std::string& type = "RGB_ALPHA")
    {
        return "P7\nWIDTH " + width + "\nHEIGHT " + height + "\nDEPTH " + depth + "\nMAXVAL 255\nTUPLTYPE " + type
            + "\nENDHDR\n";
    }

    TEST(NetpbmReading, HeaderGivesTheSizeAndWherePixelsStart)
    {
        const std::string bytes = header("1280", "960") + "\x01\x02\x03\x04";
        // The limit of 2,000,000 pixels is above 1280 × 960 = 1,228,800, so this picture is within
        // it.
        const auto found = readPamHeader(bytes, 2'000'000);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->width, 1280);
        EXPECT_EQ(found->height, 960);
        // length counts every header byte up to and including the newline after ENDHDR, so the
        // four pixel bytes follow at that offset.
        EXPECT_EQ(found->length, header("1280", "960").size());
        EXPECT_EQ(bytes.substr(found->length), "\x01\x02\x03\x04");
    }

    TEST(NetpbmReading, RefusesOtherHeadersAndPicturesOverTheLimit)
    {
        struct Case {
            const char* name;
            std::string bytes;
        };
        // The cut-off case drops the last byte of this header, which is the newline after ENDHDR.
        const std::string full = header("40", "30");
        const Case cases[] = {
            { "more pixels than the limit", header("1000", "1001") },
            { "one side alone over the limit", header("1000001", "1") },
            { "a side too large for any number", header("99999999999999999999", "1") },
            { "no pixels", header("0", "30") },
            { "a negative side", header("-40", "30") },
            { "three channels", header("40", "30", "3", "RGB") },
            { "another tuple type", header("40", "30", "4", "GRAYSCALE_ALPHA") },
            { "a PPM", "P6\n40 30\n255\n" },
            { "cut off before its end", full.substr(0, full.size() - 1) },
            { "a number followed by more", header("40x", "30") },
            { "nothing", "" },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_FALSE(readPamHeader(c.bytes, 1'000'000));
        }
        // 1000 × 1000 is exactly the 1,000,000-pixel limit and is accepted, while 1000 × 1001
        // (1,001,000) above is refused.
        EXPECT_TRUE(readPamHeader(header("1000", "1000"), 1'000'000));
    }

} // namespace
} // namespace zt3
