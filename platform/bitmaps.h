// Bitmaps as the program uses them: 32bppARGB, locked whole.
#pragma once

#include "platform/platform.h"

// ImageLockModeRead and ImageLockModeWrite, as the lock takes them.
const UINT kLockRead = Gdiplus::ImageLockModeRead;
const UINT kLockReadWrite = Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeWrite;

// A new 32bppARGB bitmap whose pixels are all 0, or null. (A bitmap made from a
// graphics is premultiplied: locking it as ARGB converts it whole every time and
// rounds partly transparent words, so a stroke would not keep its colour.)
GpBitmap* CreateArgbBitmap(INT width, INT height);

// A new bitmap of the size given, with the graphics as its template (GDI+
// picks the pixel format: premultiplied), or null. Fit for opaque pixels only,
// which every format keeps exactly.
GpBitmap* CreateBitmapFromTemplate(INT width, INT height, GpGraphics* graphics);

// Locks the whole bitmap as PixelFormat32bppARGB. True only when the lock
// succeeded and filled the record: nothing may touch pixels otherwise.
bool LockWholeBitmap(GpBitmap* bitmap, UINT mode, BitmapData* data);

void UnlockBitmap(GpBitmap* bitmap, BitmapData* data);

// Releases a bitmap made by either of the above; null is ignored.
void DisposeBitmap(GpBitmap* bitmap);
