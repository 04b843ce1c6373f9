#include "platform/bitmaps.h"

#include "platform/test_seams.h"

namespace {
LONG liveBitmaps = 0;
}  // namespace

BitmapFactoryForTesting bitmapFactoryForTesting = nullptr;
LockFaultForTesting lockFaultForTesting = nullptr;

namespace {

// Every bitmap the program makes comes through here: from the test factory
// when one is set, else from makeReal, and counted when it exists.
template <typename MakeReal>
GpBitmap* MakeCountedBitmap(INT width, INT height, MakeReal makeReal) {
    GpBitmap* bitmap = nullptr;
    if (bitmapFactoryForTesting != nullptr) {
        bitmap = bitmapFactoryForTesting(width, height);
    } else if (makeReal(&bitmap) != Gdiplus::Ok) {
        bitmap = nullptr;
    }
    if (bitmap != nullptr) ++liveBitmaps;
    return bitmap;
}

}  // namespace

GpBitmap* CreateArgbBitmap(INT width, INT height) {
    return MakeCountedBitmap(width, height, [=](GpBitmap** bitmap) {
        return gdip::GdipCreateBitmapFromScan0(width, height, 0, PixelFormat32bppARGB, nullptr, bitmap);
    });
}

GpBitmap* CreateBitmapFromTemplate(INT width, INT height, GpGraphics* graphics) {
    return MakeCountedBitmap(width, height, [=](GpBitmap** bitmap) {
        if (graphics == nullptr) return Gdiplus::InvalidParameter;
        return gdip::GdipCreateBitmapFromGraphics(width, height, graphics, bitmap);
    });
}

bool LockWholeBitmap(GpBitmap* bitmap, UINT mode, BitmapData* data) {
    ZeroMemory(data, sizeof(*data));
    if (bitmap == nullptr) return false;
    if (lockFaultForTesting != nullptr && lockFaultForTesting(bitmap)) return false;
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
    --liveBitmaps;
}

LONG LiveBitmapCount() { return liveBitmaps; }
