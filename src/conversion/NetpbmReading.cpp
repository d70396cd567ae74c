/*
 * Parses a PAM header of one fixed shape, one line at a time: the magic line, then WIDTH, HEIGHT,
 * DEPTH and MAXVAL in that order, then the tuple type and ENDHDR. Every line is taken off the
 * front of a local view before anything is checked, so the header's length is simply how much of
 * the input was used up.
 */
#include "NetpbmReading.h"

#include <charconv>

namespace zt3 {

namespace {
    // One header line "KEY value" (or "ENDHDR"), advancing `bytes` past it.
    std::optional<std::string_view> headerLine(std::string_view& bytes)
    {
        // With no newline the line is incomplete; `bytes` is left as it was, so every later call
        // fails too.
        const std::size_t end = bytes.find('\n');
        if (end == std::string_view::npos)
            return std::nullopt;
        const std::string_view line = bytes.substr(0, end);
        bytes.remove_prefix(end + 1);
        return line;
    }

    std::optional<std::int64_t> numberAfter(std::string_view line, std::string_view key)
    {
        if (!line.starts_with(key))
            return std::nullopt;
        line.remove_prefix(key.size());
        std::int64_t value = 0;
        const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), value);
        // The number must fill the rest of the line, so "WIDTH 64x" and "WIDTH " both fail;
        // from_chars takes no leading space or '+'.
        if (error != std::errc() || end != line.data() + line.size())
            return std::nullopt;
        return value;
    }

    std::optional<std::int64_t> keyedNumber(std::string_view& bytes, std::string_view key)
    {
        const auto line = headerLine(bytes);
        return line ? numberAfter(*line, key) : std::nullopt;
    }

}

std::optional<PamHeader> readPamHeader(std::string_view bytes, std::int64_t maxPixels)
{
    const std::size_t size = bytes.size();
    const auto magic = headerLine(bytes);
    const auto width = keyedNumber(bytes, "WIDTH ");
    const auto height = keyedNumber(bytes, "HEIGHT ");
    const auto depth = keyedNumber(bytes, "DEPTH ");
    const auto maxValue = keyedNumber(bytes, "MAXVAL ");
    const auto type = headerLine(bytes);
    const auto end = headerLine(bytes);
    // A missing line is an empty optional, which compares unequal to any value, so it fails here
    // too.
    if (magic != "P7" || !width || !height || depth != 4 || maxValue != 255 || type != "TUPLTYPE RGB_ALPHA"
        || end != "ENDHDR")
        return std::nullopt;
    // Each side is bounded before the product is taken: with maxPixels 100000000 the product is at
    // most 1e16, well within int64.
    if (*width <= 0 || *height <= 0 || *width > maxPixels || *height > maxPixels || *width * *height > maxPixels)
        return std::nullopt;
    // The bytes used up: for a 67-byte header, length is 67 and the pixels start at that offset.
    return PamHeader { static_cast<int>(*width), static_cast<int>(*height), size - bytes.size() };
}

} // namespace zt3
