/*
 * Draws a line with one store per step of its longer axis, an integer error term deciding when the
 * shorter axis moves too. Lengths and directions are taken after clamping.
 */
#include "bench/line_sets.h"

namespace bench {

void PlainBresenham(const Surface& s, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                    std::int32_t y1, ColourWord colour) {
    x0 = ClampCoordinate(x0, s.width);
    x1 = ClampCoordinate(x1, s.width);
    y0 = ClampCoordinate(y0, s.height);
    y1 = ClampCoordinate(y1, s.height);
    const std::int32_t dx = std::abs(x1 - x0);
    const std::int32_t dy = std::abs(y1 - y0);
    const std::int32_t sx = x1 >= x0 ? 1 : -1;
    const std::int32_t sy = y1 >= y0 ? 1 : -1;
    std::int32_t x = x0;
    std::int32_t y = y0;
    if (dx >= dy) {
        // For (0,0) to (4,2), e starts at 0 and alternates with -4, giving y = 0, 1, 1, 2, 2.
        std::int32_t e = 2 * dy - dx;
        // The inclusive bound writes both ends, and one pixel when they coincide.
        for (std::int32_t i = 0; i <= dx; ++i) {
            *PixelAddress(x, y, s.scan0, s.stride) = colour;
            if (e >= 0) {
                y += sy;
                e -= 2 * dx;
            }
            e += 2 * dy;
            x += sx;
        }
    } else {
        std::int32_t e = 2 * dx - dy;
        for (std::int32_t i = 0; i <= dy; ++i) {
            *PixelAddress(x, y, s.scan0, s.stride) = colour;
            if (e >= 0) {
                x += sx;
                e -= 2 * dy;
            }
            e += 2 * dx;
            y += sy;
        }
    }
}

}  // namespace bench
