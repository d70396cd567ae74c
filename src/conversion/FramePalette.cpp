/*
 * Counts how often each RGB565 value occurs in a frame, then builds a palette of at most 256
 * colours: every distinct colour when there are that few, otherwise a median cut over the weighted
 * histogram. Each histogram entry carries its widened colour, its raw value and its pixel count.
 * Boxes are index ranges into that one list, which medianCut sorts in place box by box, so a box's
 * colours always stay contiguous. Every value that occurs is finally mapped to a palette index
 * through a 65536-entry table.
 */
#include "FramePalette.h"

#include <algorithm>
#include <limits>

namespace zt3 {

namespace {
    constexpr std::size_t paletteSize = 256;

    struct Colour {
        RGB8 rgb;
        std::uint16_t value;
        std::uint32_t count;
    };

    // A box whose colours do not differ on any channel keeps range 0 and channel 0.
    struct Box {
        std::size_t begin, end; // a range of the colour list
        int channel = 0;        // the widest one
        int range = 0;          // its extent
    };

    // Ties between channels keep the earlier channel, because only a strictly larger extent
    // replaces the one found so far.
    Box measured(const std::vector<Colour>& colours, std::size_t begin, std::size_t end)
    {
        Box box { begin, end };
        for (int channel = 0; channel < 3; ++channel) {
            const auto [low, high] = std::minmax_element(colours.begin() + static_cast<std::ptrdiff_t>(begin),
                colours.begin() + static_cast<std::ptrdiff_t>(end),
                [&](const Colour& a, const Colour& b) { return a.rgb[channel] < b.rgb[channel]; });
            const int range = high->rgb[channel] - low->rgb[channel];
            if (range > box.range) {
                box.range = range;
                box.channel = channel;
            }
        }
        return box;
    }

    // Each channel is the count-weighted average, rounded to nearest by adding half the total
    // before dividing: values 10 (count 1) and 20 (count 2) give (50 + 1) / 3 = 17.
    RGB8 weightedMean(const std::vector<Colour>& colours, const Box& box)
    {
        std::uint64_t sums[3] {}, total = 0;
        for (std::size_t i = box.begin; i < box.end; ++i) {
            for (int channel = 0; channel < 3; ++channel)
                sums[channel] += std::uint64_t { colours[i].rgb[channel] } * colours[i].count;
            total += colours[i].count;
        }
        RGB8 mean {};
        for (int channel = 0; channel < 3; ++channel)
            mean[channel] = static_cast<std::uint8_t>((sums[channel] + total / 2) / total);
        return mean;
    }

    std::vector<RGB8> medianCut(std::vector<Colour>& colours)
    {
        std::vector<Box> boxes { measured(colours, 0, colours.size()) };
        // Widened colours of distinct values are distinct, so a widest box of range 0 means every
        // box holds one colour and no split can help.
        while (boxes.size() < paletteSize) {
            const auto widest = std::max_element(
                boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.range < b.range; });
            if (widest->range == 0)
                break;
            // Copied because *widest is overwritten with the first half before box.end is read for
            // the second.
            const Box box = *widest;
            const auto first = colours.begin() + static_cast<std::ptrdiff_t>(box.begin);
            const auto last = colours.begin() + static_cast<std::ptrdiff_t>(box.end);
            std::sort(first, last,
                [&](const Colour& a, const Colour& b) { return a.rgb[box.channel] < b.rgb[box.channel]; });
            std::uint64_t total = 0;
            for (auto it = first; it != last; ++it)
                total += it->count;
            // The weighted median, kept inside so that both halves hold a colour.
            std::size_t split = box.begin + 1;
            // Counts 1, 1, 5 (total 7): seen 1 is under half, so split moves to begin + 2 with
            // seen 2; then split + 1 reaches end, giving halves {1, 1} and {5}.
            for (std::uint64_t seen = first->count; split + 1 < box.end && seen * 2 < total; ++split)
                seen += colours[split].count;
            *widest = measured(colours, box.begin, split);
            boxes.push_back(measured(colours, split, box.end));
        }
        std::vector<RGB8> palette;
        for (const Box& box : boxes)
            palette.push_back(weightedMean(colours, box));
        return palette;
    }

    // A linear search by squared RGB distance; on a tie the lowest index wins, because only a
    // strictly smaller distance replaces the best.
    std::uint8_t nearest(const std::vector<RGB8>& palette, const RGB8& colour)
    {
        int best = std::numeric_limits<int>::max();
        std::size_t bestIndex = 0;
        for (std::size_t index = 0; index < palette.size(); ++index) {
            int distance = 0;
            for (int channel = 0; channel < 3; ++channel) {
                const int difference = palette[index][channel] - colour[channel];
                distance += difference * difference;
            }
            if (distance < best) {
                best = distance;
                bestIndex = index;
            }
        }
        return static_cast<std::uint8_t>(bestIndex);
    }
}

// Bit replication fills the low bits with the top ones, so 0 stays 0 and the maximum reaches 255:
// red 31 gives 248 | 7 = 255, green 63 gives 252 | 3 = 255.
RGB8 gadgetColour(std::uint16_t rgb565)
{
    const unsigned red = rgb565 >> 11, green = (rgb565 >> 5) & 0x3F, blue = rgb565 & 0x1F;
    return { static_cast<std::uint8_t>(red << 3 | red >> 2), static_cast<std::uint8_t>(green << 2 | green >> 4),
        static_cast<std::uint8_t>(blue << 3 | blue >> 2) };
}

FramePalette framePalette(const unsigned char* rgb565, std::size_t pixelCount)
{
    std::vector<std::uint32_t> counts(65536);
    // Pixels are two bytes, high byte first, so the value is the first byte shifted up by 8 or'd
    // with the second.
    for (std::size_t pixel = 0; pixel < pixelCount; ++pixel)
        ++counts[static_cast<std::size_t>(rgb565[2 * pixel]) << 8 | rgb565[2 * pixel + 1]];
    std::vector<Colour> colours;
    // Walking the table in value order leaves the colour list sorted by RGB565 value, with each
    // value present once.
    for (std::size_t value = 0; value < counts.size(); ++value)
        if (counts[value])
            colours.push_back({ gadgetColour(static_cast<std::uint16_t>(value)), static_cast<std::uint16_t>(value),
                counts[value] });

    FramePalette result;
    // Values absent from the frame keep index 0.
    result.indexOf.assign(65536, 0);
    // With at most 256 colours, each takes the next index in value order, so every index fits in a
    // byte.
    if (colours.size() <= paletteSize) {
        for (const Colour& colour : colours) {
            result.indexOf[colour.value] = static_cast<std::uint8_t>(result.colours.size());
            result.colours.push_back(colour.rgb);
        }
        return result;
    }
    // medianCut reorders the list, but each entry still carries its own value, so the index table
    // comes out right.
    result.colours = medianCut(colours);
    for (const Colour& colour : colours)
        result.indexOf[colour.value] = nearest(result.colours, colour.rgb);
    return result;
}

} // namespace zt3
