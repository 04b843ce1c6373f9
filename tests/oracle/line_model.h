// The line as a closed form, for checking RasterLine pixel by pixel: after each
// end point is clamped into the surface, with n = max(dx, dy) and
// m = min(dx, dy), pixel i (0 .. n) lies i steps from the start along the
// major axis (x on a tie) and floor((2im + n) / 2n) steps along the minor one.
// Written apart from the rasteriser's error-term walk on purpose. Platform-free:
// the native tests, the fuzzer, the Win32 tests and the robustness tests all
// take their expected lines from it, and the Python tests too, through the
// host library of line_model_lib.cpp (oracle.line_pixels). It is the line's
// one home: the fuzzer and the native tests need arbitrary lines in-process,
// which a table cannot give, and Python reaches C++ more simply than C++
// reaches Python.
#pragma once

#include <cstdint>
#include <vector>

namespace line_model {

struct Point {
    std::int32_t x;
    std::int32_t y;
    bool operator==(const Point& o) const { return x == o.x && y == o.y; }
    bool operator<(const Point& o) const { return y != o.y ? y < o.y : x < o.x; }
};

inline std::int32_t Clamp(std::int32_t v, std::int32_t limit) {
    if (v < 0) return 0;
    if (v >= limit) return limit - 1;
    return v;
}

// The pixels of the line in order from start to end; none on an empty surface.
inline std::vector<Point> LinePixels(std::int32_t width, std::int32_t height, std::int32_t x0,
                                     std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    std::vector<Point> pixels;
    if (width <= 0 || height <= 0) return pixels;
    x0 = Clamp(x0, width);
    x1 = Clamp(x1, width);
    y0 = Clamp(y0, height);
    y1 = Clamp(y1, height);
    const std::int64_t dx = x1 >= x0 ? std::int64_t{x1} - x0 : std::int64_t{x0} - x1;
    const std::int64_t dy = y1 >= y0 ? std::int64_t{y1} - y0 : std::int64_t{y0} - y1;
    const std::int64_t sx = x1 >= x0 ? 1 : -1;
    const std::int64_t sy = y1 >= y0 ? 1 : -1;
    const bool xMajor = dx >= dy;
    const std::int64_t n = xMajor ? dx : dy;
    const std::int64_t m = xMajor ? dy : dx;
    for (std::int64_t i = 0; i <= n; ++i) {
        const std::int64_t minor = n == 0 ? 0 : (2 * i * m + n) / (2 * n);
        const std::int64_t along = xMajor ? i : minor;
        const std::int64_t across = xMajor ? minor : i;
        pixels.push_back(Point{static_cast<std::int32_t>(x0 + sx * along),
                               static_cast<std::int32_t>(y0 + sy * across)});
    }
    return pixels;
}

// Whether a pixel of a surface with this stride is stored at all: its column's
// bytes must start inside the row (strides here are whole words).
inline bool StoredColumn(std::int32_t x, std::int32_t stride) {
    return x >= 0 && std::int64_t{x} * 4 < stride;
}

}  // namespace line_model
