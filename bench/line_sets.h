// Seeded sets of lines for the raster benchmark, the same set for every
// contender, and the reference walks the project's line is measured against.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "raster/raster.h"

namespace bench {

struct Line {
    std::int32_t x0, y0, x1, y1;
};

enum class LineKind { Random, Vertical, Horizontal, Diagonal, Short };

inline const char* KindName(LineKind kind) {
    switch (kind) {
        case LineKind::Random: return "random";
        case LineKind::Vertical: return "vertical";
        case LineKind::Horizontal: return "horizontal";
        case LineKind::Diagonal: return "diagonal";
        case LineKind::Short: return "short";
    }
    return "?";
}

const LineKind kAllKinds[] = {LineKind::Random, LineKind::Vertical, LineKind::Horizontal,
                              LineKind::Diagonal, LineKind::Short};

// Pixels a one-pixel line writes: one per step of its major axis, both ends included.
inline std::int64_t PixelsOf(const Line& l) {
    const std::int32_t dx = std::abs(l.x1 - l.x0);
    const std::int32_t dy = std::abs(l.y1 - l.y0);
    return (dx > dy ? dx : dy) + 1;
}

inline std::int64_t PixelsOf(const std::vector<Line>& lines) {
    std::int64_t total = 0;
    for (const Line& l : lines) total += PixelsOf(l);
    return total;
}

// Every line lies inside a size x size surface, so no contender's clipping
// changes what it draws.
inline std::vector<Line> MakeLines(LineKind kind, std::int32_t size, std::size_t count,
                                   std::uint32_t seed) {
    std::mt19937 rng(seed ^ (static_cast<std::uint32_t>(kind) * 0x9E3779B9u) ^
                     static_cast<std::uint32_t>(size));
    auto uniform = [&rng](std::int32_t lo, std::int32_t hi) {
        return std::uniform_int_distribution<std::int32_t>(lo, hi)(rng);
    };
    auto coin = [&rng]() { return (rng() & 1u) != 0; };
    const std::int32_t last = size - 1;

    std::vector<Line> lines;
    lines.reserve(count);
    while (lines.size() < count) {
        Line l{};
        switch (kind) {
            case LineKind::Random:
                l = {uniform(0, last), uniform(0, last), uniform(0, last), uniform(0, last)};
                break;
            case LineKind::Vertical: {
                const std::int32_t x = uniform(0, last);
                l = {x, uniform(0, last), x, uniform(0, last)};
                break;
            }
            case LineKind::Horizontal: {
                const std::int32_t y = uniform(0, last);
                l = {uniform(0, last), y, uniform(0, last), y};
                break;
            }
            case LineKind::Diagonal: {
                const std::int32_t d = uniform(1, last);
                const std::int32_t x = uniform(0, last - d);
                const std::int32_t y = uniform(0, last - d);
                const bool right = coin();
                const bool down = coin();
                l = {right ? x : x + d, down ? y : y + d, right ? x + d : x, down ? y + d : y};
                break;
            }
            case LineKind::Short: {
                // 20 to 50 pixels along the major axis, any slope, any direction;
                // a segment that would leave the surface is turned back.
                const std::int32_t major = uniform(19, 49);
                const std::int32_t minor = uniform(0, major);
                std::int32_t dx = coin() ? major : minor;
                std::int32_t dy = dx == major ? minor : major;
                if (coin()) dx = -dx;
                if (coin()) dy = -dy;
                const std::int32_t x = uniform(0, last);
                const std::int32_t y = uniform(0, last);
                if (x + dx < 0 || x + dx > last) dx = -dx;
                if (y + dy < 0 || y + dy > last) dy = -dy;
                l = {x, y, x + dx, y + dy};
                break;
            }
        }
        lines.push_back(l);
    }
    return lines;
}

// The textbook integer Bresenham, clamped like the project's line: the error
// term decides each minor step, and every pixel's address is computed afresh
// from its (x, y). In a source of its own, so that it is called as RasterLine is.
void PlainBresenham(const Surface& s, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                    std::int32_t y1, ColourWord colour);

// The word index of every pixel the plain walk writes, line after line: what
// the store-only loop writes, with none of the line arithmetic.
inline std::vector<std::uint32_t> PixelIndices(const std::vector<Line>& lines, std::int32_t size) {
    std::vector<std::uint32_t> indices;
    indices.reserve(static_cast<std::size_t>(PixelsOf(lines)));
    for (const Line& l : lines) {
        const std::int32_t dx = std::abs(l.x1 - l.x0);
        const std::int32_t dy = std::abs(l.y1 - l.y0);
        const std::int32_t sx = l.x1 >= l.x0 ? 1 : -1;
        const std::int32_t sy = l.y1 >= l.y0 ? 1 : -1;
        const bool xMajor = dx >= dy;
        const std::int32_t n = xMajor ? dx : dy;
        const std::int32_t m = xMajor ? dy : dx;
        std::int32_t x = l.x0;
        std::int32_t y = l.y0;
        std::int32_t e = 2 * m - n;
        for (std::int32_t i = 0; i <= n; ++i) {
            indices.push_back(static_cast<std::uint32_t>(y) * static_cast<std::uint32_t>(size) +
                              static_cast<std::uint32_t>(x));
            if (e >= 0) {
                (xMajor ? y : x) += xMajor ? sy : sx;
                e -= 2 * n;
            }
            e += 2 * m;
            (xMajor ? x : y) += xMajor ? sx : sy;
        }
    }
    return indices;
}

}  // namespace bench
