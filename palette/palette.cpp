/*
 * Shows a grid of colour swatches and turns a click into the canvas's drawing colour. Creation
 * writes the swatches into a small bitmap whose pointer lives in the window's user data, where
 * painting, picking and destruction find it. A pick reads its colour back from that bitmap, takes
 * its alpha from the slider and stores the result in the canvas window, so both handles must be
 * set by then.
 */
#include "palette/palette.h"

#include "canvas/colour_slot.h"
#include "palette/alpha_slider.h"
#include "palette/swatches.h"
#include "platform/bitmaps.h"
#include "raster/raster.h"

namespace {

GpBitmap* PaletteBitmapOf(HWND hwnd) {
    return reinterpret_cast<GpBitmap*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

// One pixel per swatch; painting stretches it over the control. The swatches
// are opaque, so the premultiplied bitmap GDI+ makes keeps them exactly.
void OnCreate(HWND hwnd) {
    GpGraphics* templateGraphics = nullptr;
    gdip::GdipCreateFromHWND(hwnd, &templateGraphics);
    GpBitmap* bitmap = CreateBitmapFromTemplate(kSwatchColumns, kSwatchRows, templateGraphics);
    if (templateGraphics != nullptr) gdip::GdipDeleteGraphics(templateGraphics);
    // Stored before the lock, so OnDestroy can release the bitmap even when the lock fails and no
    // swatch is written.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(bitmap));
    BitmapData data;
    if (!LockWholeBitmap(bitmap, kLockReadWrite, &data)) return;
    for (std::int32_t y = 0; y < kSwatchRows; ++y) {
        for (std::int32_t x = 0; x < kSwatchColumns; ++x) {
            WritePixel(x, y, data.Scan0, data.Stride, SwatchColour(x, y));
        }
    }
    UnlockBitmap(bitmap, &data);
}

void OnDestroy(HWND hwnd) {
    DisposeBitmap(PaletteBitmapOf(hwnd));
    // A message handled after this finds null, not the pointer to a released bitmap.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
}

void OnPaint(HWND hwnd) {
    GpBitmap* bitmap = PaletteBitmapOf(hwnd);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hwnd, &paint);
    RECT client;
    GetClientRect(hwnd, &client);
    GpGraphics* graphics = nullptr;
    gdip::GdipCreateFromHDC(dc, &graphics);
    // Half-pixel offset with nearest-neighbour samples at pixel centres, which CellAlong assumes;
    // changing either mode can make a pick differ from the swatch shown.
    gdip::GdipSetPixelOffsetMode(graphics, Gdiplus::PixelOffsetModeHighQuality);
    gdip::GdipSetInterpolationMode(graphics, Gdiplus::InterpolationModeNearestNeighbor);
    gdip::GdipDrawImageRectI(graphics, bitmap, 0, 0, client.right, client.bottom);
    gdip::GdipDeleteGraphics(graphics);
    EndPaint(hwnd, &paint);
}

// The pick reads the cursor as it is now, not the point the press carried,
// and takes the swatch that the painting shows under it.
void OnPress(HWND hwnd) {
    GpBitmap* bitmap = PaletteBitmapOf(hwnd);
    POINT cursor;
    GetCursorPos(&cursor);
    ScreenToClient(hwnd, &cursor);
    RECT client;
    GetClientRect(hwnd, &client);
    // With a client width of 240, x = 19 gives 39 * 12 / 480, column 0, and x = 20 gives column 1.
    const SwatchCell cell = PickCellIn(cursor.x, cursor.y, client.right, client.bottom);
    if (!PickReadsSwatchRow(cell)) return;

    BitmapData data;
    if (!LockWholeBitmap(bitmap, kLockRead, &data)) return;
    const ColourWord swatch = ReadPixel(static_cast<std::int32_t>(cell.column),
                                        static_cast<std::int32_t>(cell.row), data.Scan0, data.Stride);
    UnlockBitmap(bitmap, &data);
    // Swatch 0xFFC000FF at slider position 55 gets alpha 200 and is stored as 0xC8C000FF.
    WriteColourSlot(hCanvas, PickedColour(swatch, SliderPosition(hTrackbar)));
}

}  // namespace

LRESULT CALLBACK PaletteProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            OnCreate(hwnd);
            break;
        case WM_DESTROY:
            OnDestroy(hwnd);
            break;
        case WM_PAINT:
            OnPaint(hwnd);
            return 0;
        case WM_LBUTTONDOWN:
            OnPress(hwnd);
            break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}
