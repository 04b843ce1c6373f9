/*
 * Lends a locked GDI+ bitmap's memory to the platform-free raster for one line.
 */
#include "raster/draw_line.h"

#include "platform/bitmaps.h"
#include "raster/raster.h"

int DrawLine(GpBitmap* bitmap, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
             ColourWord colour) {
    BitmapData data;
    if (!LockWholeBitmap(bitmap, kLockReadWrite, &data)) return 0;
    RasterLine(SurfaceOf(data), x0, y0, x1, y1, colour);
    // The pixel pointer in data is valid only until here.
    UnlockBitmap(bitmap, &data);
    return 0;
}
