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

    AxisTaps axisTaps(double origin, double length, int outputs, int size, ScaleFilter filter)
    {
        AxisTaps axis;
        const double step = length / outputs;
        for (int o = 0; o < outputs; ++o) {
            axis.start.push_back(axis.taps.size());
            const double from = origin + o * step;
            const double centre = from + step / 2;
            if (filter == ScaleFilter::nearest) {
                const auto index = static_cast<long long>(std::floor(centre));
                axis.taps.push_back({ index < 0 || index >= size ? outside : static_cast<int>(index), 1 });
            } else if (step >= 1) {
                lanczosTaps(centre, step, size, axis.taps);
            } else {
                linearTaps(centre, size, axis.taps);
            }
        }
        axis.start.push_back(axis.taps.size());
        return axis;
    }

    using Colour = std::array<float, 3>;

    // alpha / 255, exactly 1 for an opaque pixel, so that opaque colours pass unchanged.
    const std::array<float, 256> alphaFractions = [] {
        std::array<float, 256> fractions {};
        for (int a = 0; a < 256; ++a)
            fractions[static_cast<std::size_t>(a)] = static_cast<float>(a) / 255.0f;
        return fractions;
    }();

    bool rowOpaque(const std::uint8_t* row, int width)
    {
        for (int x = 0; x < width; ++x)
            if (row[4 * x + 3] != 255)
                return false;
        return true;
    }

    // One picture row filtered along the columns: `width` colours. A row without
    // transparent pixels skips the compositing.
    void filterRow(const std::uint8_t* row, int rowWidth, const AxisTaps& columns, const Colour& background,
        int width, float* out)
    {
        const bool opaque = rowOpaque(row, rowWidth);
        for (int o = 0; o < width; ++o) {
            Colour sum { 0, 0, 0 };
            for (std::size_t t = columns.start[o]; t < columns.start[o + 1]; ++t) {
                const Tap& tap = columns.taps[t];
                if (tap.index == outside) {
                    for (int c = 0; c < 3; ++c)
                        sum[c] += tap.weight * background[c];
                    continue;
                }
                const std::uint8_t* pixel = row + 4 * static_cast<std::size_t>(tap.index);
                if (opaque) {
                    for (int c = 0; c < 3; ++c)
                        sum[c] += tap.weight * pixel[c];
                    continue;
                }
                const float alpha = alphaFractions[pixel[3]];
                for (int c = 0; c < 3; ++c)
                    sum[c] += tap.weight * (background[c] + (pixel[c] - background[c]) * alpha);
            }
            std::copy(sum.begin(), sum.end(), out + 3 * o);
        }
    }
}

std::vector<float> renderScreen(const RGBAPicture& picture, const CropWindow& window, ScaleFilter filter,
    const RGB8& background, int width, int height)
{
    const Colour backdrop { static_cast<float>(background[0]), static_cast<float>(background[1]),
        static_cast<float>(background[2]) };
    const AxisTaps columns = axisTaps(window.x, window.width, width, picture.width, filter);
    const AxisTaps rows = axisTaps(window.y, window.height, height, picture.height, filter);

    // The picture rows that some screen row uses, each filtered along the columns once.
    int firstRow = picture.height, lastRow = -1;
    std::vector<bool> needed(static_cast<std::size_t>(std::max(picture.height, 0)), false);
    for (const Tap& tap : rows.taps)
        if (tap.index != outside) {
            needed[static_cast<std::size_t>(tap.index)] = true;
            firstRow = std::min(firstRow, tap.index);
            lastRow = std::max(lastRow, tap.index);
        }
    const std::size_t rowFloats = 3 * static_cast<std::size_t>(width);
    std::vector<float> filtered(lastRow >= firstRow ? (lastRow - firstRow + 1) * rowFloats : 0);
    const std::size_t stride = 4 * static_cast<std::size_t>(picture.width);
    for (int y = firstRow; y <= lastRow; ++y)
        if (needed[static_cast<std::size_t>(y)])
            filterRow(picture.rgba.data() + y * stride, picture.width, columns, backdrop, width,
                filtered.data() + (y - firstRow) * rowFloats);

    std::vector<float> screen(rowFloats * height, 0.0f);
    for (int o = 0; o < height; ++o) {
        float* out = screen.data() + o * rowFloats;
        for (std::size_t t = rows.start[o]; t < rows.start[o + 1]; ++t) {
            const Tap& tap = rows.taps[t];
            if (tap.index == outside) {
                for (std::size_t i = 0; i < rowFloats; ++i)
                    out[i] += tap.weight * backdrop[i % 3];
                continue;
            }
            const float* in = filtered.data() + (tap.index - firstRow) * rowFloats;
            for (std::size_t i = 0; i < rowFloats; ++i)
                out[i] += tap.weight * in[i];
        }
    }
    return screen;
}

} // namespace zt3
