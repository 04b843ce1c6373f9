// The line on a GDI+ bitmap: one whole-bitmap lock around the raster line.
#pragma once

#include "platform/platform.h"

// Locks the bitmap (whole, read and write, 32bppARGB), draws the clamped line
// (x0, y0) -> (x1, y1) in colour and unlocks. A bitmap that cannot be locked is
// left alone. Always returns 0.
int DrawLine(GpBitmap* bitmap, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
             ColourWord colour);
