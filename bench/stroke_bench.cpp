// The cost of a stroke's messages on the real canvas of the real dialog, in
// process, timed with QueryPerformanceCounter: a mouse move during a stroke
// (lock, segment, unlock, InvalidateRect; the repaint it asks for is not run),
// a press, an erasing repaint and a palette pick. The same moves are timed on a
// premultiplied canvas: a bitmap made from a graphics (32bppPARGB), which the
// program does not use, since its ARGB locks convert the whole bitmap and round
// partly transparent words. Allocations across many moves are counted: those
// of the statically linked code (the program's own and its C++ runtime's),
// through wrapped malloc/calloc/realloc and the exe's imports of HeapAlloc,
// GlobalAlloc and LocalAlloc, and those of gdiplus.dll, through its import of
// HeapAlloc.
//
// Prints one line per measurement for bench/run.sh:
//   row <TAB> name <TAB> median us <TAB> p95 us <TAB> budget us <TAB> note
//   info <TAB> key <TAB> value
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "app/startup.h"
#include "palette/swatches.h"
#include "platform/bitmaps.h"
#include "raster/draw_line.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/gdip_census.h"
#include "tests/support/wait.h"

// ---- allocation counters -------------------------------------------------

extern "C" {
void* __real_malloc(size_t size);
void* __real_calloc(size_t count, size_t size);
void* __real_realloc(void* block, size_t size);

volatile LONG programAllocations = 0;

void* __wrap_malloc(size_t size) {
    InterlockedIncrement(&programAllocations);
    return __real_malloc(size);
}
void* __wrap_calloc(size_t count, size_t size) {
    InterlockedIncrement(&programAllocations);
    return __real_calloc(count, size);
}
void* __wrap_realloc(void* block, size_t size) {
    InterlockedIncrement(&programAllocations);
    return __real_realloc(block, size);
}
}

namespace {

typedef LPVOID(WINAPI* HeapAllocFunction)(HANDLE, DWORD, SIZE_T);
HeapAllocFunction realHeapAlloc = nullptr;
volatile LONG gdiplusHeapAllocations = 0;

LPVOID WINAPI CountingHeapAlloc(HANDLE heap, DWORD flags, SIZE_T size) {
    InterlockedIncrement(&gdiplusHeapAllocations);
    return realHeapAlloc(heap, flags, size);
}

typedef HGLOBAL(WINAPI* GlobalAllocFunction)(UINT, SIZE_T);
typedef HLOCAL(WINAPI* LocalAllocFunction)(UINT, SIZE_T);
HeapAllocFunction realProgramHeapAlloc = nullptr;
GlobalAllocFunction realGlobalAlloc = nullptr;
LocalAllocFunction realLocalAlloc = nullptr;

LPVOID WINAPI CountingProgramHeapAlloc(HANDLE heap, DWORD flags, SIZE_T size) {
    InterlockedIncrement(&programAllocations);
    return realProgramHeapAlloc(heap, flags, size);
}
HGLOBAL WINAPI CountingGlobalAlloc(UINT flags, SIZE_T size) {
    InterlockedIncrement(&programAllocations);
    return realGlobalAlloc(flags, size);
}
HLOCAL WINAPI CountingLocalAlloc(UINT flags, SIZE_T size) {
    InterlockedIncrement(&programAllocations);
    return realLocalAlloc(flags, size);
}

// Counts the calls that the module makes to kernel32's `name` through its
// import table (tests/support's patcher): the counter takes the import's place,
// and *real is what it calls on. False when the module does not import it.
template <typename Function>
bool CountImport(HMODULE module, const char* name, Function counter, Function* real) {
    const Function exported =
        reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), name)));
    *real = exported;
    if (exported == nullptr ||
        ReplaceImport(module, "kernel32.dll", reinterpret_cast<void*>(exported), reinterpret_cast<void*>(counter)) == 0) {
        *real = nullptr;
        return false;
    }
    return true;
}

struct AllocationCounts {
    LONG program;
    LONG gdiplus;
};

AllocationCounts Allocations() { return AllocationCounts{programAllocations, gdiplusHeapAllocations}; }

// ---- output ----------------------------------------------------------------

void Info(const char* key, const char* format, ...) {
    char value[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(value, sizeof(value), format, args);
    va_end(args);
    std::printf("info\t%s\t%s\n", key, value);
}

// ---- timing ----------------------------------------------------------------

double ticksPerMicrosecond = 0;

LONGLONG Now() {
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t.QuadPart;
}

// Microsecond samples, reserved before timing starts so that recording one
// allocates nothing.
class Samples {
public:
    explicit Samples(size_t capacity) { values_.reserve(capacity); }
    void Add(LONGLONG ticks) { values_.push_back(static_cast<double>(ticks) / ticksPerMicrosecond); }
    double Quantile(double q) const {
        std::vector<double> sorted = values_;
        std::sort(sorted.begin(), sorted.end());
        const size_t index = static_cast<size_t>(q * static_cast<double>(sorted.size() - 1) + 0.5);
        return sorted[index];
    }
    size_t size() const { return values_.size(); }

private:
    std::vector<double> values_;
};

void Row(const char* name, const Samples& samples, double budgetMicroseconds, const char* note) {
    std::printf("row\t%s\t%.3f\t%.3f\t%.0f\t%s (n=%u)\n", name, samples.Quantile(0.5),
                samples.Quantile(0.95), budgetMicroseconds, note,
                static_cast<unsigned>(samples.size()));
}

const double kMoveBudgetUs = 1000.0;    // a 1000 Hz mouse
const double kRepaintBudgetUs = 6944.4;  // a 144 Hz display

// ---- the dialog ------------------------------------------------------------

DialogWindows OpenDialog() {
    const DialogWindows windows = OpenMainDialog();
    if (windows.dialog == nullptr) {
        std::fprintf(stderr, "stroke_bench: the dialog could not be made (error %lu)\n", GetLastError());
        std::exit(1);
    }
    ShowWindow(windows.dialog, SW_SHOW);
    PumpMessagesFor(300);  // it shows and paints itself
    return windows;
}

LPARAM PointParam(LONG x, LONG y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

// A stroke's worth of end points, each 20 to 50 pixels along its major axis
// from the one before, bouncing off the client area's edges.
std::vector<POINT> StrokePoints(size_t count, LONG width, LONG height, std::uint32_t seed) {
    std::mt19937 rng(seed);
    auto uniform = [&rng](LONG lo, LONG hi) { return std::uniform_int_distribution<LONG>(lo, hi)(rng); };
    std::vector<POINT> points;
    POINT p = {width / 2, height / 2};
    points.push_back(p);
    while (points.size() < count) {
        const LONG major = uniform(19, 49);
        const LONG minor = uniform(0, major);
        LONG dx = (rng() & 1u) ? major : minor;
        LONG dy = dx == major ? minor : major;
        if (rng() & 1u) dx = -dx;
        if (rng() & 1u) dy = -dy;
        if (p.x + dx < 0 || p.x + dx >= width) dx = -dx;
        if (p.y + dy < 0 || p.y + dy >= height) dy = -dy;
        p.x += dx;
        p.y += dy;
        points.push_back(p);
    }
    return points;
}

const char* FormatName(GpBitmap* bitmap) {
    Gdiplus::PixelFormat format = 0;
    gdip::GdipGetImagePixelFormat(reinterpret_cast<GpImage*>(bitmap), &format);
    switch (format) {
        case PixelFormat32bppARGB: return "32bppARGB";
        case PixelFormat32bppPARGB: return "32bppPARGB";
        default: return "other";
    }
}

// The canvas's bitmap as the program once made it: from a graphics, which
// gives a premultiplied bitmap that every ARGB lock converts whole.
GpBitmap* BitmapFromGraphics(INT width, INT height) {
    HDC screen = GetDC(nullptr);
    GpGraphics* graphics = nullptr;
    GpBitmap* bitmap = nullptr;
    if (gdip::GdipCreateFromHDC(screen, &graphics) == Gdiplus::Ok) {
        if (gdip::GdipCreateBitmapFromGraphics(width, height, graphics, &bitmap) != Gdiplus::Ok) bitmap = nullptr;
        gdip::GdipDeleteGraphics(graphics);
    }
    ReleaseDC(nullptr, screen);
    return bitmap;
}

// What a canvas bitmap gives back of partly and fully transparent words: each
// written as a one-pixel line and read through a whole-bitmap lock, as the
// canvas writes and reads its pixels.
void InfoWordsKept(GpBitmap* bitmap, const char* canvasName) {
    for (ColourWord word : {0x7F336699u, 0x00336699u}) {
        DrawLine(bitmap, 0, 0, 0, 0, word);
        Pixels pixels;
        const ColourWord kept = CopyBitmapPixels(bitmap, &pixels) ? pixels.at(0, 0) : 0;
        char key[96];
        std::snprintf(key, sizeof(key), "word 0x%08X read back, %s", static_cast<unsigned>(word), canvasName);
        Info(key, "0x%08X", static_cast<unsigned>(kept));
    }
}

// Times each move of a stroke of `count` moves, the press before it and the
// release after it untimed; no message is pumped until the release.
void TimeMoves(HWND canvas, const std::vector<POINT>& points, Samples& samples) {
    SendMessageW(canvas, WM_LBUTTONDOWN, MK_LBUTTON, PointParam(points[0].x, points[0].y));
    for (size_t i = 1; i < points.size(); ++i) {
        const LPARAM at = PointParam(points[i].x, points[i].y);
        const LONGLONG start = Now();
        SendMessageW(canvas, WM_MOUSEMOVE, MK_LBUTTON, at);
        samples.Add(Now() - start);
    }
    SendMessageW(canvas, WM_LBUTTONUP, 0, PointParam(points.back().x, points.back().y));
    PumpMessages();
}

// Allocations across the moves of one stroke, nothing else running in between.
AllocationCounts CountMoveAllocations(HWND canvas, const std::vector<POINT>& points) {
    SendMessageW(canvas, WM_LBUTTONDOWN, MK_LBUTTON, PointParam(points[0].x, points[0].y));
    const AllocationCounts before = Allocations();
    for (size_t i = 1; i < points.size(); ++i) {
        SendMessageW(canvas, WM_MOUSEMOVE, MK_LBUTTON, PointParam(points[i].x, points[i].y));
    }
    const AllocationCounts after = Allocations();
    SendMessageW(canvas, WM_LBUTTONUP, 0, PointParam(points.back().x, points.back().y));
    PumpMessages();
    return AllocationCounts{after.program - before.program, after.gdiplus - before.gdiplus};
}

const size_t kMoves = 500;
const size_t kCountedMoves = 1000;
const size_t kPresses = 300;
const size_t kRepaints = 200;
const size_t kPicks = 300;

void MeasureAsBuilt() {
    const DialogWindows windows = OpenDialog();
    HWND dialog = windows.dialog;
    HWND canvas = windows.canvas;
    HWND palette = windows.palette;
    const SIZE canvasSize = ClientSize(canvas);
    const SIZE paletteSize = ClientSize(palette);
    RECT units = {0, 0, 4, 8};
    MapDialogRect(dialog, &units);
    RECT canvasWindow;
    GetWindowRect(canvas, &canvasWindow);
    Info("dialog base units", "%ld x %ld", units.right, units.bottom);
    Info("canvas window", "%ld x %ld", canvasWindow.right - canvasWindow.left, canvasWindow.bottom - canvasWindow.top);
    Info("canvas client", "%ld x %ld", canvasSize.cx, canvasSize.cy);
    Info("palette client", "%ld x %ld", paletteSize.cx, paletteSize.cy);
    Info("canvas bitmap (as built)", "%s", FormatName(BitmapOf(canvas)));

    const std::vector<POINT> stroke = StrokePoints(kMoves + 1, canvasSize.cx, canvasSize.cy, 1);
    Samples moves(kMoves);
    TimeMoves(canvas, stroke, moves);
    Row("move, 32bppARGB canvas (as built)", moves, kMoveBudgetUs,
        "WM_MOUSEMOVE: lock, 20-50 px segment, unlock, InvalidateRect");

    // The move's two halves on their own: the line on the bitmap, and the
    // repaint request.
    GpBitmap* bitmap = BitmapOf(canvas);
    Samples lines(kMoves);
    Samples invalidations(kMoves);
    for (size_t i = 1; i < stroke.size(); ++i) {
        LONGLONG start = Now();
        DrawLine(bitmap, stroke[i - 1].x, stroke[i - 1].y, stroke[i].x, stroke[i].y, kOpaqueBlack);
        lines.Add(Now() - start);
        start = Now();
        InvalidateRect(canvas, nullptr, TRUE);
        invalidations.Add(Now() - start);
    }
    PumpMessages();
    Row("  DrawLine alone (lock, line, unlock)", lines, kMoveBudgetUs, "the same segments, called directly");
    Row("  InvalidateRect alone", invalidations, kMoveBudgetUs, "whole client, erase TRUE");

    const AllocationCounts moveAllocations =
        CountMoveAllocations(canvas, StrokePoints(kCountedMoves + 1, canvasSize.cx, canvasSize.cy, 2));
    Info("allocations in 1000 moves, as built (program code)", "%ld", moveAllocations.program);
    Info("allocations in 1000 moves, as built (gdiplus.dll HeapAlloc)", "%ld", moveAllocations.gdiplus);

    Samples presses(kPresses);
    for (size_t i = 0; i < kPresses; ++i) {
        const POINT p = stroke[i % stroke.size()];
        const LONGLONG start = Now();
        SendMessageW(canvas, WM_LBUTTONDOWN, MK_LBUTTON, PointParam(p.x, p.y));
        presses.Add(Now() - start);
        SendMessageW(canvas, WM_LBUTTONUP, 0, PointParam(p.x, p.y));
    }
    PumpMessages();
    Row("press", presses, kMoveBudgetUs, "WM_LBUTTONDOWN: ClipCursor, lock, 1 px, unlock, InvalidateRect");

    // The confinement on its own, to the rectangle the press confines to.
    RECT confinement;
    GetWindowRect(canvas, &confinement);
    InflateRect(&confinement, -1, -1);
    Samples confinements(kPresses);
    for (size_t i = 0; i < kPresses; ++i) {
        const LONGLONG start = Now();
        ClipCursor(&confinement);
        confinements.Add(Now() - start);
        ClipCursor(nullptr);
    }
    Row("  ClipCursor alone", confinements, kMoveBudgetUs, "the canvas's client rectangle, freed untimed");

    Samples repaints(kRepaints);
    for (size_t i = 0; i < kRepaints; ++i) {
        const LONGLONG start = Now();
        RedrawWindow(canvas, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        repaints.Add(Now() - start);
    }
    Row("repaint", repaints, kRepaintBudgetUs,
        "RedrawWindow UPDATENOW: erase white, draw bitmap 384 x 384");

    // Picks over the cells in turn; each must store its swatch, opaque, since
    // the slider stays at the top.
    Samples picks(kPicks);
    size_t rightColour = 0;
    for (size_t i = 0; i < kPicks; ++i) {
        const LONG column = static_cast<LONG>(i % kSwatchColumns);
        const LONG row = static_cast<LONG>((i / kSwatchColumns) % kSwatchRows);
        const POINT at = SwatchCentre(column, row);
        PutCursorAt(palette, at);
        const LONGLONG start = Now();
        SendMessageW(palette, WM_LBUTTONDOWN, MK_LBUTTON, PointParam(at.x, at.y));
        picks.Add(Now() - start);
        if (ColourSlotOf(windows) == SwatchColour(column, row)) ++rightColour;
    }
    Row("palette pick", picks, kMoveBudgetUs, "SetCursorPos untimed; WM_LBUTTONDOWN: read lock, 1 px, colour slot");
    Info("picks that stored their swatch", "%u/%u", static_cast<unsigned>(rightColour),
         static_cast<unsigned>(kPicks));
    InfoWordsKept(BitmapOf(canvas), "as built");

    DestroyMainDialog(windows);
}

void MeasurePremultiplied() {
    MakeBitmapsWith(BitmapFromGraphics);
    const DialogWindows windows = OpenDialog();
    MakeBitmapsWith(nullptr);
    HWND canvas = windows.canvas;
    const SIZE canvasSize = ClientSize(canvas);
    Info("canvas bitmap (premultiplied)", "%s", FormatName(BitmapOf(canvas)));

    Samples moves(kMoves);
    TimeMoves(canvas, StrokePoints(kMoves + 1, canvasSize.cx, canvasSize.cy, 1), moves);
    Row("move, 32bppPARGB canvas (premultiplied)", moves, kMoveBudgetUs,
        "the same moves; bitmap from GdipCreateBitmapFromGraphics");

    const AllocationCounts moveAllocations =
        CountMoveAllocations(canvas, StrokePoints(kCountedMoves + 1, canvasSize.cx, canvasSize.cy, 2));
    Info("allocations in 1000 moves, premultiplied (program code)", "%ld", moveAllocations.program);
    Info("allocations in 1000 moves, premultiplied (gdiplus.dll HeapAlloc)", "%ld", moveAllocations.gdiplus);
    InfoWordsKept(BitmapOf(canvas), "premultiplied");

    DestroyMainDialog(windows);
}

// The counters must see what they claim to: one malloc and one new here, and
// the allocation of a GDI+ brush.
void CheckCounters() {
    const AllocationCounts start = Allocations();
    void* volatile block = std::malloc(24);
    std::free(block);
    int* volatile number = new int(7);
    delete number;
    if (realGlobalAlloc != nullptr) GlobalFree(GlobalAlloc(GMEM_FIXED, 16));
    GpSolidFill* brush = nullptr;
    gdip::GdipCreateSolidFill(kOpaqueWhite, &brush);
    gdip::GdipDeleteBrush(brush);
    const AllocationCounts end = Allocations();
    Info("counter check (malloc, new, GlobalAlloc: expect 3)", "%ld", end.program - start.program);
    Info("counter check (GDI+ brush, expect > 0)", "%ld", end.gdiplus - start.gdiplus);
}

}  // namespace

int wmain() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    ticksPerMicrosecond = static_cast<double>(frequency.QuadPart) / 1e6;

    if (!StartLibrariesOnce()) {
        std::fprintf(stderr, "stroke_bench: GDI+ did not start\n");
        return 1;
    }
    // The census of the GDI+ objects, and the maker of the premultiplied canvas,
    // in the exe's imports of gdiplus.dll.
    if (!ReplaceGdipImports()) {
        std::fprintf(stderr, "stroke_bench: some GDI+ call is missing from the import table\n");
        return 1;
    }

    // An import the exe lacks needs no counter: nothing in it can call that function.
    HMODULE exe = GetModuleHandleW(nullptr);
    CountImport(exe, "HeapAlloc", CountingProgramHeapAlloc, &realProgramHeapAlloc);
    CountImport(exe, "GlobalAlloc", CountingGlobalAlloc, &realGlobalAlloc);
    CountImport(exe, "LocalAlloc", CountingLocalAlloc, &realLocalAlloc);
    if (!CountImport(GetModuleHandleW(L"gdiplus.dll"), "HeapAlloc", CountingHeapAlloc, &realHeapAlloc)) {
        std::fprintf(stderr, "stroke_bench: gdiplus.dll imports no HeapAlloc; its count stays 0\n");
    }
    Info("counted imports of the exe", "HeapAlloc %s, GlobalAlloc %s, LocalAlloc %s",
         realProgramHeapAlloc ? "yes" : "not imported", realGlobalAlloc ? "yes" : "not imported",
         realLocalAlloc ? "yes" : "not imported");

    Info("timer", "QueryPerformanceCounter, %.1f MHz", ticksPerMicrosecond);
    Samples empty(1000);
    for (int i = 0; i < 1000; ++i) {
        const LONGLONG start = Now();
        empty.Add(Now() - start);
    }
    Info("timer overhead (median us)", "%.3f", empty.Quantile(0.5));
    CheckCounters();

    MeasureAsBuilt();
    MeasurePremultiplied();
    Info("bitmaps left undisposed", "%ld", CurrentGdipCensus().images);

    EndLintrove(true);
    std::fflush(stdout);
    return 0;
}
