#include "canvas/canvas.h"

#include "canvas/colour_slot.h"
#include "canvas/stroke.h"
#include "platform/bitmaps.h"
#include "raster/draw_line.h"
#include "raster/raster.h"

namespace {

// One canvas per process: the drawing, the graphics every erase and paint go
// through, and the white of the background.
GpBitmap* CanvasBitmap = nullptr;
GpGraphics* CanvasGraphics = nullptr;
GpSolidFill* BackgroundBrush = nullptr;
StrokeState Stroke;
// Erase and paint cover a rectangle of the window's size from the client
// origin: the bitmap, the client area's size, is stretched over it by the two
// pixels of the static edge, so a mark shows at most 2 pixels right of and
// below the pointer and only the bitmap's last two rows and columns fall
// outside the client area, at every display scale. Nothing resizes the
// canvas, so it is taken once, with the bitmap.
SIZE PaintSize = {0, 0};

// The whole client area, erased first unless a stroke is in progress by then.
void RequestRepaint(HWND hwnd) { InvalidateRect(hwnd, nullptr, TRUE); }

void OnCreate(HWND hwnd) {
    Stroke = StrokeState();
    RECT client;
    GetClientRect(hwnd, &client);
    gdip::GdipCreateFromHWND(hwnd, &CanvasGraphics);
    CanvasBitmap = CreateArgbBitmap(client.right, client.bottom);
    RECT window;
    GetWindowRect(hwnd, &window);
    PaintSize.cx = window.right - window.left;
    PaintSize.cy = window.bottom - window.top;
    gdip::GdipGraphicsClear(CanvasGraphics, kOpaqueBlack);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(CanvasBitmap));
    WriteColourSlot(hwnd, kOpaqueBlack);
    gdip::GdipCreateSolidFill(kOpaqueWhite, &BackgroundBrush);
    gdip::GdipSetPixelOffsetMode(CanvasGraphics, Gdiplus::PixelOffsetModeHighQuality);
    gdip::GdipSetCompositingMode(CanvasGraphics, Gdiplus::CompositingModeSourceOver);
    gdip::GdipSetCompositingQuality(CanvasGraphics, Gdiplus::CompositingQualityHighQuality);
    gdip::GdipSetInterpolationMode(CanvasGraphics, Gdiplus::InterpolationModeNearestNeighbor);
}

void OnDestroy(HWND hwnd) {
    // The confinement is the desktop's, not this window's, and would outlive
    // it: a canvas that goes mid-stroke (the dialog ended with the button still
    // down) frees the cursor as the release would have. Without a stroke, a
    // confinement is someone else's and stays.
    if (StrokeInProgress(Stroke)) {
        ClipCursor(nullptr);
        StrokeRelease(Stroke);
    }
    DisposeBitmap(reinterpret_cast<GpBitmap*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)));
    gdip::GdipDeleteBrush(BackgroundBrush);
    gdip::GdipDeleteGraphics(CanvasGraphics);
}

LRESULT OnEraseBackground() {
    if (!StrokeAllowsErase(Stroke)) return 0;
    return gdip::GdipFillRectangleI(CanvasGraphics, BackgroundBrush, 0, 0, PaintSize.cx, PaintSize.cy);
}

void OnPaint(HWND hwnd) {
    PAINTSTRUCT paint;
    BeginPaint(hwnd, &paint);
    gdip::GdipDrawImageRectI(CanvasGraphics, CanvasBitmap, 0, 0, PaintSize.cx, PaintSize.cy);
    EndPaint(hwnd, &paint);
}

// Confines the cursor to the client area: the window rectangle inside its
// one-pixel static edge.
void ConfineCursor(HWND hwnd) {
    RECT bounds;
    GetWindowRect(hwnd, &bounds);
    InflateRect(&bounds, -1, -1);
    ClipCursor(&bounds);
}

void OnPress(HWND hwnd, LPARAM lParam) {
    ConfineCursor(hwnd);
    const CanvasPoint point = PointFromLParam(static_cast<std::uintptr_t>(lParam));
    StrokePress(Stroke, point);
    const ColourWord colour = ReadColourSlot(hwnd);
    // Any process can post a press with any point: one outside the bitmap
    // starts the stroke but writes nothing, since the pixel write bounds no row.
    BitmapData data;
    if (LockWholeBitmap(CanvasBitmap, kLockReadWrite, &data)) {
        const Surface surface = SurfaceOf(data);
        if (PointInside(point, surface.width, surface.height)) {
            WritePixel(point.x, point.y, surface.scan0, surface.stride, colour);
        }
        UnlockBitmap(CanvasBitmap, &data);
    }
    RequestRepaint(hwnd);
}

void OnMove(HWND hwnd, LPARAM lParam) {
    const StrokeSegment segment = StrokeMove(Stroke, PointFromLParam(static_cast<std::uintptr_t>(lParam)));
    if (!segment.draw) return;
    DrawLine(CanvasBitmap, segment.from.x, segment.from.y, segment.to.x, segment.to.y,
             ReadColourSlot(hwnd));
    RequestRepaint(hwnd);
}

void OnRelease(HWND hwnd) {
    ClipCursor(nullptr);
    StrokeRelease(Stroke);
    RequestRepaint(hwnd);
}

}  // namespace

LRESULT CALLBACK CanvasProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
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
        case WM_ERASEBKGND:
            return OnEraseBackground();
        case WM_LBUTTONDOWN:
            OnPress(hwnd, lParam);
            break;
        case WM_MOUSEMOVE:
            OnMove(hwnd, lParam);
            break;
        case WM_LBUTTONUP:
            OnRelease(hwnd);
            break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}
