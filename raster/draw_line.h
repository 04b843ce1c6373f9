// The raster on GDI+ bitmaps: the surface of a whole-bitmap lock, and the line
// drawn under one such lock.
#pragma once

#include "platform/platform.h"
#include "raster/raster.h"

// The four fields of a filled lock record that the raster works on.
inline Surface SurfaceOf(const BitmapData& data) {
    return Surface{static_cast<std::int32_t>(data.Width), static_cast<std::int32_t>(data.Height),
                   data.Stride, data.Scan0};
}

// Locks the bitmap (whole, read and write, 32bppARGB), draws the clamped line
// (x0, y0) -> (x1, y1) in colour and unlocks. A bitmap that cannot be locked is
// left alone. Always returns 0.
int DrawLine(GpBitmap* bitmap, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
             ColourWord colour);
