/*
 * Creates, locks and releases GDI+ bitmaps, turning failed status codes into null or false. A true
 * result from LockWholeBitmap must be paired with UnlockBitmap on the same record; after false
 * there is nothing to unlock.
 */
#include "platform/bitmaps.h"

GpBitmap* CreateArgbBitmap(INT width, INT height) {
    GpBitmap* bitmap = nullptr;
    // Stride 0 with null pixel data makes GDI+ allocate the pixels itself, so disposing the bitmap
    // frees them too.
    if (gdip::GdipCreateBitmapFromScan0(width, height, 0, PixelFormat32bppARGB, nullptr, &bitmap) != Gdiplus::Ok) {
        return nullptr;
    }
    return bitmap;
}

GpBitmap* CreateBitmapFromTemplate(INT width, INT height, GpGraphics* graphics) {
    if (graphics == nullptr) return nullptr;
    GpBitmap* bitmap = nullptr;
    if (gdip::GdipCreateBitmapFromGraphics(width, height, graphics, &bitmap) != Gdiplus::Ok) return nullptr;
    return bitmap;
}

bool LockWholeBitmap(GpBitmap* bitmap, UINT mode, BitmapData* data) {
    // Zeroed before any return, so a false result for a null bitmap still leaves Scan0 null.
    ZeroMemory(data, sizeof(*data));
    if (bitmap == nullptr) return false;
    if (gdip::GdipBitmapLockBits(bitmap, nullptr, mode, PixelFormat32bppARGB, data) != Gdiplus::Ok) {
        return false;
    }
    // A lock that succeeded without pixels is given back at once: the caller
    // will not touch them, so it will not unlock either.
    if (data->Scan0 == nullptr) {
        gdip::GdipBitmapUnlockBits(bitmap, data);
        return false;
    }
    return true;
}

void UnlockBitmap(GpBitmap* bitmap, BitmapData* data) { gdip::GdipBitmapUnlockBits(bitmap, data); }

void DisposeBitmap(GpBitmap* bitmap) {
    if (bitmap == nullptr) return;
    gdip::GdipDisposeImage(bitmap);
}
