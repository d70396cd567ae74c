/*
 * Records, row by row, which columns of a GIF's logical screen the images cover and which image
 * covers each of them first, so that decoded frames can have never-drawn pixels made transparent.
 * gifCoverage builds the spans once, uncoveredColumns reads one row of them for a given image
 * index, and clearUncovered applies that to a full-screen RGBA frame.
 */
#include "GifCoverage.h"

#include <algorithm>

namespace zt3 {

namespace {
    // Adds the columns [left, right) that `image` covers to one row: each gap between
    // the spans there gets a span of its own, so every span keeps its first image.
    void cover(std::vector<GifCoveredSpan>& row, int left, int right, std::uint32_t image)
    {
        // The row's spans are sorted and disjoint, so one pass finds the gaps from left to right;
        // `from` is where the next uncovered column can start.
        std::vector<GifCoveredSpan> gaps;
        int from = left;
        for (const GifCoveredSpan& span : row) {
            if (span.end <= from)
                continue;
            if (span.begin >= right)
                break;
            // With the row {[2,5)}, covering [0,8) adds [0,2) and [5,8); [2,5) keeps its earlier
            // image.
            if (span.begin > from)
                gaps.push_back({ from, span.begin, image });
            from = span.end;
        }
        if (from < right)
            gaps.push_back({ from, right, image });
        if (gaps.empty())
            return;
        const auto covered = static_cast<std::ptrdiff_t>(row.size());
        row.insert(row.end(), gaps.begin(), gaps.end());
        // The gaps are sorted and disjoint from the old spans, so merging the two sorted runs
        // keeps the row sorted by begin.
        std::inplace_merge(row.begin(), row.begin() + covered, row.end(),
            [](const GifCoveredSpan& a, const GifCoveredSpan& b) { return a.begin < b.begin; });
    }
}

GifCoverage gifCoverage(const GifStructure& structure)
{
    GifCoverage coverage;
    const bool screenHasSize = structure.screenWidth > 0 && structure.screenHeight > 0;
    coverage.width = screenHasSize ? structure.screenWidth : structure.firstImageWidth;
    coverage.height = screenHasSize ? structure.screenHeight : structure.firstImageHeight;
    coverage.rows.resize(static_cast<std::size_t>(std::max(coverage.height, 0)));
    // Rows that one span covers whole take no more spans, and once every row is
    // covered the later images change nothing.
    std::vector<bool> whole(coverage.rows.size(), false);
    std::size_t wholeRows = 0;
    for (std::size_t image = 0; image < structure.images.size() && wholeRows < coverage.rows.size(); ++image) {
        const GifImageRect& rect = structure.images[image];
        // Rectangles are cut at the right and bottom edges; one starting beyond the screen gives
        // an empty range and covers nothing.
        const int left = std::min<int>(rect.left, coverage.width);
        const int right = std::min(rect.left + rect.width, coverage.width);
        const int bottom = std::min(rect.top + rect.height, coverage.height);
        for (int y = std::min<int>(rect.top, coverage.height); y < bottom; ++y) {
            auto& row = coverage.rows[static_cast<std::size_t>(y)];
            if (whole[static_cast<std::size_t>(y)])
                continue;
            cover(row, left, right, static_cast<std::uint32_t>(image));
            int covered = 0;
            for (const GifCoveredSpan& span : row)
                covered += span.end - span.begin;
            // Spans are disjoint and lie within the screen, so their widths add up to the full
            // width only when every column is covered.
            if (covered == coverage.width) {
                whole[static_cast<std::size_t>(y)] = true;
                ++wholeRows;
            }
        }
    }
    return coverage;
}

std::vector<GifColumns> uncoveredColumns(const GifCoverage& coverage, std::size_t image, int y)
{
    std::vector<GifColumns> columns;
    if (y < 0 || y >= coverage.height)
        return columns;
    int from = 0;
    for (const GifCoveredSpan& span : coverage.rows[static_cast<std::size_t>(y)]) {
        // Spans first covered by a later image count as uncovered here: in the row {[0,3) by image
        // 0, [3,6) by image 2} of width 6, image 1 gets [3,6).
        if (span.firstImage > image)
            continue;
        if (span.begin > from)
            columns.push_back({ from, span.begin });
        from = span.end;
    }
    if (from < coverage.width)
        columns.push_back({ from, coverage.width });
    return columns;
}

void clearUncovered(std::span<std::uint8_t> rgba, int width, int height, const GifCoverage& coverage, std::size_t image)
{
    // Alpha is the fourth byte of each four-byte pixel; the size check keeps every index computed
    // below inside the span.
    if (width != coverage.width || height != coverage.height
        || rgba.size() != 4 * static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return;
    for (int y = 0; y < coverage.height; ++y)
        for (const GifColumns& columns : uncoveredColumns(coverage, image, y))
            for (int x = columns.begin; x < columns.end; ++x)
                rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4 + 3] = 0;
}

} // namespace zt3
