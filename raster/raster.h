// Pixel access on a locked 32-bit ARGB surface, and the clamped line.
// Platform-free: the values of a locked surface are all it needs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/colour.h"

// The four fields of a whole-bitmap lock that the raster relies on.
struct Surface {
    std::int32_t width;   // pixels per row
    std::int32_t height;  // rows
    std::int32_t stride;  // bytes from one row to the next, positive, >= 4 * width
    void* scan0;          // first byte of row 0 (the top row)
};

// A column is inside its row when its byte offset, taken unsigned, is below
// the stride taken unsigned: a negative column fails the same comparison.
inline bool ColumnInsideRow(std::int32_t x, std::int32_t stride) {
    return static_cast<std::uint32_t>(x) * 4u < static_cast<std::uint32_t>(stride);
}

// The column's byte offset is the same 32-bit value that the column test
// passed, so a column that wraps it lands in the row on a 64-bit host too.
inline ColourWord* PixelAddress(std::int32_t x, std::int32_t y, void* scan0, std::int32_t stride) {
    const std::uint32_t columnOffset = static_cast<std::uint32_t>(x) * 4u;
    return reinterpret_cast<ColourWord*>(static_cast<unsigned char*>(scan0) +
                                         static_cast<std::ptrdiff_t>(y) * stride +
                                         static_cast<std::ptrdiff_t>(columnOffset));
}

// Stores colour at (x, y), all four channels, when the column lies in the row.
// The row is the caller's to keep inside the surface.
inline void WritePixel(std::int32_t x, std::int32_t y, void* scan0, std::int32_t stride,
                       ColourWord colour) {
    if (ColumnInsideRow(x, stride)) {
        *PixelAddress(x, y, scan0, stride) = colour;
    }
}

// The colour word at (x, y), or 0 for a column outside the row.
inline ColourWord ReadPixel(std::int32_t x, std::int32_t y, void* scan0, std::int32_t stride) {
    return ColumnInsideRow(x, stride) ? *PixelAddress(x, y, scan0, stride) : 0u;
}

// Clamps v into 0 .. limit - 1 (limit 0 gives -1, which callers treat as empty).
inline std::int32_t ClampCoordinate(std::int32_t v, std::int32_t limit) {
    if (v < 0) v = 0;
    if (v >= limit) v = limit - 1;
    return v;
}

// Draws the one-pixel line (x0, y0) -> (x1, y1) in colour on the surface, both
// end points clamped into it first. Writes max(dx, dy) + 1 pixels from the start
// to the end point; a surface with no rows or no columns is left alone.
void RasterLine(const Surface& surface, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                std::int32_t y1, ColourWord colour);
