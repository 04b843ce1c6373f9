// The line model of line_model.h behind a C entry point, built by the host
// compiler into a shared library so that the Python tests take their lines
// from the same closed form as the C++ ones (tests/oracle/oracle.py loads it
// through ctypes).
#include <cstdint>

#include "tests/oracle/line_model.h"

#if defined(_WIN32)
#define LINE_MODEL_EXPORT extern "C" __declspec(dllexport)
#else
#define LINE_MODEL_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// Writes the line's pixels as x, y pairs into xy, at most capacity of them,
// and returns how many the line has (which may be more than capacity).
LINE_MODEL_EXPORT std::int32_t lintrove_line_pixels(std::int32_t width, std::int32_t height, std::int32_t x0,
                                                    std::int32_t y0, std::int32_t x1, std::int32_t y1,
                                                    std::int32_t* xy, std::int32_t capacity) {
    const std::vector<line_model::Point> pixels = line_model::LinePixels(width, height, x0, y0, x1, y1);
    const std::int32_t count = static_cast<std::int32_t>(pixels.size());
    for (std::int32_t i = 0; i < count && i < capacity; ++i) {
        xy[2 * i] = pixels[static_cast<std::size_t>(i)].x;
        xy[2 * i + 1] = pixels[static_cast<std::size_t>(i)].y;
    }
    return count;
}
