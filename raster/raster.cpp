#include "raster/raster.h"

#include <algorithm>

namespace {

// The error-term walk along the major axis. `major` and `minor` are the byte
// steps of one pixel along each axis; n the major delta, m the minor one.
// Writes n + 1 pixels, the start first and the end last.
inline void WalkLine(unsigned char* p, std::ptrdiff_t major, std::ptrdiff_t minor, std::int32_t n,
                     std::int32_t m, ColourWord colour) {
    // A straight or 45-degree line takes the same step at every pixel: no error
    // term to keep, and no branch on it to mispredict or jump around.
    if (m == 0 || m == n) {
        const std::ptrdiff_t step = m == 0 ? major : major + minor;
        for (std::int32_t i = 0; i <= n; ++i, p += step) {
            *reinterpret_cast<ColourWord*>(p) = colour;
        }
        return;
    }
    const std::int32_t twoN = 2 * n;
    const std::int32_t twoM = 2 * m;
    std::int32_t e = twoM - n;
    for (std::int32_t i = 0; i < n; ++i) {
        *reinterpret_cast<ColourWord*>(p) = colour;
        if (e >= 0) {
            p += minor;
            e -= twoN;
        }
        e += twoM;
        p += major;
    }
    *reinterpret_cast<ColourWord*>(p) = colour;
}

// The same walk in coordinates, each pixel through WritePixel with its column
// test: for a surface whose stride does not cover every clamped column.
void WalkLineChecked(const Surface& s, std::int32_t x, std::int32_t y, std::int32_t x1,
                     std::int32_t y1, std::int32_t sx, std::int32_t sy, std::int32_t dx,
                     std::int32_t dy, ColourWord colour) {
    if (dx >= dy) {
        std::int32_t e = 2 * dy - dx;
        while (x != x1) {
            WritePixel(x, y, s.scan0, s.stride, colour);
            if (e >= 0) {
                y += sy;
                e -= 2 * dx;
            }
            e += 2 * dy;
            x += sx;
        }
    } else {
        std::int32_t e = 2 * dx - dy;
        while (y != y1) {
            WritePixel(x, y, s.scan0, s.stride, colour);
            if (e >= 0) {
                x += sx;
                e -= 2 * dy;
            }
            e += 2 * dx;
            y += sy;
        }
    }
    WritePixel(x, y, s.scan0, s.stride, colour);
}

}  // namespace

void RasterLine(const Surface& s, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                std::int32_t y1, ColourWord colour) {
    if (s.width <= 0 || s.height <= 0 || s.scan0 == nullptr) return;

    x0 = ClampCoordinate(x0, s.width);
    x1 = ClampCoordinate(x1, s.width);
    y0 = ClampCoordinate(y0, s.height);
    y1 = ClampCoordinate(y1, s.height);

    const std::int32_t sx = x1 >= x0 ? 1 : -1;
    const std::int32_t sy = y1 >= y0 ? 1 : -1;
    const std::int32_t dx = x1 >= x0 ? x1 - x0 : x0 - x1;
    const std::int32_t dy = y1 >= y0 ? y1 - y0 : y0 - y1;

    // Clamped columns run 0 .. width - 1; when the last of them passes the
    // column test, every pixel of the line does and the walk can skip it.
    if (!ColumnInsideRow(s.width - 1, s.stride)) {
        WalkLineChecked(s, x0, y0, x1, y1, sx, sy, dx, dy, colour);
        return;
    }

    // A row's pixels are contiguous: a horizontal line is one fill, from
    // whichever end lies further left.
    if (dy == 0) {
        std::fill_n(PixelAddress(x0 < x1 ? x0 : x1, y0, s.scan0, s.stride), dx + 1, colour);
        return;
    }

    unsigned char* start = reinterpret_cast<unsigned char*>(PixelAddress(x0, y0, s.scan0, s.stride));
    const std::ptrdiff_t xStep = static_cast<std::ptrdiff_t>(sx) * 4;
    const std::ptrdiff_t yStep = static_cast<std::ptrdiff_t>(sy) * s.stride;
    if (dx >= dy) {
        WalkLine(start, xStep, yStep, dx, dy, colour);
    } else {
        WalkLine(start, yStep, xStep, dy, dx, colour);
    }
}
