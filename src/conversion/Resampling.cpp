#include "Resampling.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace zt3 {

namespace {
    constexpr int outside = -1;

    struct Tap {
        int index; // a picture row or column, or `outside`
        float weight;
    };

    // The taps of every screen column (or row) along one axis: screen pixel o uses
    // taps[start[o]] up to taps[start[o + 1]].
    struct AxisTaps {
        std::vector<std::size_t> start;
        std::vector<Tap> taps;
    };

    constexpr double lanczosLobes = 3;

    double lanczos(double x)
    {
        if (x == 0)
            return 1;
        if (std::abs(x) >= lanczosLobes)
            return 0;
        const double pi = 3.14159265358979323846;
        return lanczosLobes * std::sin(pi * x) * std::sin(pi * x / lanczosLobes) / (pi * pi * x * x);
    }

    // A Lanczos-3 filter stretched to the step, so it passes what the screen can show and
    // stops what would alias. Pixels beyond the picture's edge repeat the edge pixel while
    // the screen pixel's centre lies on the picture; a centre off the picture shows the
    // background.
    void lanczosTaps(double centre, double step, int size, std::vector<Tap>& taps)
    {
        if (centre < 0 || centre >= size) {
            taps.push_back({ outside, 1 });
            return;
        }
        const double reach = lanczosLobes * step;
        const auto first = static_cast<long long>(std::floor(centre - reach));
        const auto last = static_cast<long long>(std::ceil(centre + reach));
        const std::size_t begin = taps.size();
        double total = 0;
        for (long long i = first; i <= last; ++i) {
            const double weight = lanczos((static_cast<double>(i) + 0.5 - centre) / step);
            if (weight == 0)
                continue;
            const int index = static_cast<int>(std::clamp<long long>(i, 0, size - 1));
            if (taps.size() > begin && taps.back().index == index)
                taps.back().weight += static_cast<float>(weight);
            else
                taps.push_back({ index, static_cast<float>(weight) });
            total += weight;
        }
        for (std::size_t t = begin; t < taps.size(); ++t)
            taps[t].weight = static_cast<float>(taps[t].weight / total);
    }

    void linearTaps(double centre, int size, std::vector<Tap>& taps)
    {
        if (centre < 0 || centre >= size) {
            taps.push_back({ outside, 1 });
            return;
        }
        // Between the centres of the two nearest pixels; the picture's edge pixel stands
        // in for its missing neighbour.
        const double position = centre - 0.5;
        const double below = std::floor(position);
        const auto fraction = static_cast<float>(position - below);
        const int low = std::clamp(static_cast<int>(below), 0, size - 1);
        const int high = std::clamp(static_cast<int>(below) + 1, 0, size - 1);
        taps.push_back({ low, 1 - fraction });
        taps.push_back({ high, fraction });
    }

    AxisTaps axisTaps(double origin, double length, int outputs, int size)
    {
        AxisTaps axis;
        const double step = length / outputs;
        for (int o = 0; o < outputs; ++o) {
            axis.start.push_back(axis.taps.size());
            const double from = origin + o * step;
            const double centre = from + step / 2;
            if (step >= 1)
                lanczosTaps(centre, step, size, axis.taps);
            else
                linearTaps(centre, size, axis.taps);
        }
        axis.start.push_back(axis.taps.size());
        return axis;
    }

    // Red, green, blue and a lane that only pads them: adding a tap is one vector
    // operation, each lane computed exactly as a lone float would be.
    using Colour = float __attribute__((vector_size(4 * sizeof(float))));

    // alpha / 255, exactly 1 for an opaque pixel, so that opaque colours pass unchanged.
    const std::array<float, 256> alphaFractions = [] {
        std::array<float, 256> fractions {};
        for (int a = 0; a < 256; ++a)
            fractions[static_cast<std::size_t>(a)] = static_cast<float>(a) / 255.0f;
        return fractions;
    }();

    // The picture rows or columns that some tap reads, in order, each once.
    std::vector<int> indicesRead(const AxisTaps& axis, int size)
    {
        std::vector<bool> read(static_cast<std::size_t>(std::max(size, 0)), false);
        for (const Tap& tap : axis.taps)
            if (tap.index != outside)
                read[static_cast<std::size_t>(tap.index)] = true;
        std::vector<int> indices;
        for (int i = 0; i < size; ++i)
            if (read[static_cast<std::size_t>(i)])
                indices.push_back(i);
        return indices;
    }

    // The same taps reading from a row that holds only the `read` columns.
    AxisTaps compacted(AxisTaps axis, const std::vector<int>& read, int size)
    {
        std::vector<int> place(static_cast<std::size_t>(std::max(size, 0)), outside);
        for (std::size_t i = 0; i < read.size(); ++i)
            place[static_cast<std::size_t>(read[i])] = static_cast<int>(i);
        for (Tap& tap : axis.taps)
            if (tap.index != outside)
                tap.index = place[static_cast<std::size_t>(tap.index)];
        return axis;
    }

    bool opaque(const std::uint8_t* row, const std::vector<int>& columns)
    {
        for (const int x : columns)
            if (row[4 * static_cast<std::size_t>(x) + 3] != 255)
                return false;
        return true;
    }

    // The columns of one picture row that the taps read, composited over the background:
    // each pixel once however many taps use it. A row without transparent pixels there
    // skips the compositing.
    void compositeRow(const std::uint8_t* row, const std::vector<int>& columns, const Colour& background, Colour* out)
    {
        const bool skip = opaque(row, columns);
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const std::uint8_t* pixel = row + 4 * static_cast<std::size_t>(columns[i]);
            const float alpha = alphaFractions[pixel[3]];
            for (int c = 0; c < 3; ++c)
                out[i][c] = skip ? static_cast<float>(pixel[c]) : background[c] + (pixel[c] - background[c]) * alpha;
            out[i][3] = 0;
        }
    }

    // Composited rows filtered along the columns a few at a time: each screen pixel's sum
    // adds its taps in order, and the sums of different rows, independent of each other,
    // overlap in the processor instead of each waiting for its previous addition.
    constexpr std::size_t rowsTogether = 4;

    struct ColumnPass {
        const std::vector<int>& read; // the picture columns that the taps read
        const AxisTaps& taps;         // reading the composited row of those columns only
        Colour background;
        int width; // screen pixels a row
    };

    void filterRows(const std::array<const Colour*, rowsTogether>& rows, const ColumnPass& pass,
        const std::array<float*, rowsTogether>& out)
    {
        const AxisTaps& columns = pass.taps;
        for (int o = 0; o < pass.width; ++o) {
            std::array<Colour, rowsTogether> sums {};
            for (std::size_t t = columns.start[o]; t < columns.start[o + 1]; ++t) {
                const Tap& tap = columns.taps[t];
                if (tap.index == outside) {
                    for (Colour& sum : sums)
                        sum += tap.weight * pass.background;
                    continue;
                }
                for (std::size_t r = 0; r < rowsTogether; ++r)
                    sums[r] += tap.weight * rows[r][tap.index];
            }
            for (std::size_t r = 0; r < rowsTogether; ++r)
                for (int c = 0; c < 3; ++c)
                    out[r][3 * o + c] = sums[r][c];
        }
    }

    // Filters the picture rows `rows` along the columns into `filtered`, one row of the
    // screen's width for each picture row from rows.front(). A short last group repeats
    // its last row.
    void filterAlongColumns(const RGBAPicture& picture, const std::vector<int>& rows, const ColumnPass& pass,
        std::vector<float>& filtered)
    {
        const std::size_t rowFloats = 3 * static_cast<std::size_t>(pass.width);
        const std::size_t readColours = pass.read.size();
        const std::size_t stride = 4 * static_cast<std::size_t>(picture.width);
        std::vector<Colour> composited(rowsTogether * readColours);
        for (std::size_t group = 0; group < rows.size(); group += rowsTogether) {
            std::array<const Colour*, rowsTogether> in {};
            std::array<float*, rowsTogether> out {};
            for (std::size_t r = 0; r < rowsTogether; ++r) {
                const int y = rows[std::min(group + r, rows.size() - 1)];
                Colour* colours = composited.data() + r * readColours;
                compositeRow(picture.rgba.data() + y * stride, pass.read, pass.background, colours);
                in[r] = colours;
                out[r] = filtered.data() + static_cast<std::size_t>(y - rows.front()) * rowFloats;
            }
            filterRows(in, pass, out);
        }
    }

    // The screen rows, each the sum of its taps' filtered rows (`filtered` starting at
    // picture row `firstRow`).
    std::vector<float> filterAlongRows(const std::vector<float>& filtered, int firstRow, const AxisTaps& rows,
        const Colour& background, int width, int height)
    {
        const std::size_t rowFloats = 3 * static_cast<std::size_t>(width);
        std::vector<float> screen(rowFloats * height, 0.0f);
        for (int o = 0; o < height; ++o) {
            float* out = screen.data() + o * rowFloats;
            for (std::size_t t = rows.start[o]; t < rows.start[o + 1]; ++t) {
                const Tap& tap = rows.taps[t];
                if (tap.index == outside) {
                    for (std::size_t i = 0; i < rowFloats; ++i)
                        out[i] += tap.weight * background[i % 3];
                    continue;
                }
                const float* in = filtered.data() + (tap.index - firstRow) * rowFloats;
                for (std::size_t i = 0; i < rowFloats; ++i)
                    out[i] += tap.weight * in[i];
            }
        }
        return screen;
    }
}

std::vector<float> renderSmoothScreen(
    const RGBAPicture& picture, const CropWindow& window, const RGB8& background, int width, int height)
{
    const Colour backdrop { static_cast<float>(background[0]), static_cast<float>(background[1]),
        static_cast<float>(background[2]), 0 };
    const AxisTaps columns = axisTaps(window.x, window.width, width, picture.width);
    const AxisTaps rows = axisTaps(window.y, window.height, height, picture.height);
    // The picture rows that some screen row uses, each filtered along the columns once,
    // and the columns that the taps read, each composited once a row.
    const std::vector<int> needed = indicesRead(rows, picture.height);
    const int firstRow = needed.empty() ? 0 : needed.front();
    const std::vector<int> read = indicesRead(columns, picture.width);
    const AxisTaps readingComposited = compacted(columns, read, picture.width);
    const std::size_t filteredRows = needed.empty() ? 0 : static_cast<std::size_t>(needed.back() - firstRow + 1);
    std::vector<float> filtered(filteredRows * 3 * static_cast<std::size_t>(width));
    filterAlongColumns(picture, needed, { read, readingComposited, backdrop, width }, filtered);
    return filterAlongRows(filtered, firstRow, rows, backdrop, width, height);
}

} // namespace zt3
