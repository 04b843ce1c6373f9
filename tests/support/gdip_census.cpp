/*
 * Swaps entries of the executable's import table for wrappers that make the real call and keep
 * running totals of what succeeded, or answer in its place. Count links the two sides: it looks up
 * the real export, stores it for the wrapper to call, then patches the table. The totals, the
 * maker and refusal switches and the decoy buffer are globals of the process, so tests that run in
 * one process share them. A call is seen only after ReplaceGdipImports has run; the cursor counter
 * has an installer of its own.
 */
#include "tests/support/gdip_census.h"

#include <psapi.h>

#include <cstddef>
#include <vector>

namespace {

using Gdiplus::GpStatus;
using Gdiplus::Ok;

// Changed only through interlocked calls, so calls from several threads lose no count. The maker,
// the refusal and the decoy below are plain variables without a lock.
volatile LONG graphicsLive = 0;
volatile LONG brushesLive = 0;
volatile LONG imagesLive = 0;
volatile LONG locksHeld = 0;
// Never goes down, so the difference between two readings is the number of locks taken between
// them.
volatile LONG locksTaken = 0;
volatile LONG confinements = 0;
volatile LONG frees = 0;

BitmapMaker maker = nullptr;
bool makerRunning = false;  // its own GDI+ calls go straight through
LockRefusal refusal = nullptr;

const unsigned char kDecoyByte = 0xC3;
std::vector<unsigned char> decoy;  // the pixels of the last refused lock's record
long decoyWrites = 0;              // bytes changed in the decoys before it

// Compares the current decoy with its fill value, so a write that stores that same value does not
// count as a change. An empty decoy, before the first refusal, gives 0.
long DecoyBytesChanged() {
    long changed = 0;
    for (unsigned char byte : decoy) {
        if (byte != kDecoyByte) ++changed;
    }
    return changed;
}

}  // namespace

int ReplaceImport(HMODULE module, const char* dll, void* original, void* replacement) {
    if (module == nullptr || original == nullptr) return 0;
    auto* base = reinterpret_cast<unsigned char*>(module);
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    // Every offset below is added to the load address, so the module must be mapped as an image,
    // not as a flat data file.
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    // Without an import directory the address is 0, and the walk would take the module's own
    // headers for descriptors.
    if (directory.VirtualAddress == 0) return 0;
    auto* descriptor = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
    int replaced = 0;
    for (; descriptor->Name != 0; ++descriptor) {
        // The case of a DLL's name may differ between import tables, hence the comparison without
        // case. The loop goes on after a match, so a second descriptor for the same DLL is patched
        // too.
        if (lstrcmpiA(reinterpret_cast<const char*>(base + descriptor->Name), dll) != 0) continue;
        // FirstThunk is the table the loader has filled with addresses, which is why an entry can
        // be compared with the export's address. Once replaced, an entry no longer holds the
        // original, so repeating the same call returns 0.
        auto* thunk = reinterpret_cast<IMAGE_THUNK_DATA*>(base + descriptor->FirstThunk);
        for (; thunk->u1.Function != 0; ++thunk) {
            if (reinterpret_cast<void*>(thunk->u1.Function) != original) continue;
            DWORD previous = 0;
            // The table may lie in read-only memory, where the store would fault; the old
            // protection goes back right after it.
            VirtualProtect(&thunk->u1.Function, sizeof(thunk->u1.Function), PAGE_READWRITE, &previous);
            thunk->u1.Function = reinterpret_cast<decltype(thunk->u1.Function)>(replacement);
            VirtualProtect(&thunk->u1.Function, sizeof(thunk->u1.Function), previous, &previous);
            ++replaced;
        }
    }
    if (replaced > 0) FlushInstructionCache(GetCurrentProcess(), nullptr, 0);
    return replaced;
}

int ReplaceImport(const char* dll, void* original, void* replacement) {
    return ReplaceImport(GetModuleHandleW(nullptr), dll, original, replacement);
}

namespace {

// Finds an export only in a DLL that is already loaded, since GetModuleHandleA loads nothing. The
// address comes from the DLL itself, so calls through it do not pass through the patched table.
template <typename Function>
Function Exported(const char* dll, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA(dll), name)));
}

// Each type must match its export in parameters and calling convention. Count takes the real
// pointer and the wrapper as one type, so a wrapper that differs from its typedef does not
// compile.
typedef GpStatus(WINGDIPAPI* CreateFromHwndFn)(HWND, GpGraphics**);
typedef GpStatus(WINGDIPAPI* CreateFromHdcFn)(HDC, GpGraphics**);
typedef GpStatus(WINGDIPAPI* DeleteGraphicsFn)(GpGraphics*);
typedef GpStatus(WINGDIPAPI* CreateSolidFillFn)(Gdiplus::ARGB, GpSolidFill**);
typedef GpStatus(WINGDIPAPI* DeleteBrushFn)(GpBrush*);
typedef GpStatus(WINGDIPAPI* CreateBitmapFromScan0Fn)(INT, INT, INT, Gdiplus::PixelFormat, BYTE*, GpBitmap**);
typedef GpStatus(WINGDIPAPI* CreateBitmapFromGraphicsFn)(INT, INT, GpGraphics*, GpBitmap**);
typedef GpStatus(WINGDIPAPI* DisposeImageFn)(GpImage*);
typedef GpStatus(WINGDIPAPI* LockBitsFn)(GpBitmap*, const Gdiplus::GpRect*, UINT, Gdiplus::PixelFormat,
                                         BitmapData*);
typedef GpStatus(WINGDIPAPI* UnlockBitsFn)(GpBitmap*, BitmapData*);
typedef BOOL(WINAPI* ClipCursorFn)(const RECT*);

CreateFromHwndFn realCreateFromHwnd;
CreateFromHdcFn realCreateFromHdc;
DeleteGraphicsFn realDeleteGraphics;
CreateSolidFillFn realCreateSolidFill;
DeleteBrushFn realDeleteBrush;
CreateBitmapFromScan0Fn realCreateBitmapFromScan0;
CreateBitmapFromGraphicsFn realCreateBitmapFromGraphics;
DisposeImageFn realDisposeImage;
LockBitsFn realLockBits;
UnlockBitsFn realUnlockBits;

// Counts only a call that returned Ok and gave an object, as the other creating wrappers do; a
// failed call leaves the total alone.
GpStatus WINGDIPAPI CountedCreateFromHwnd(HWND window, GpGraphics** graphics) {
    const GpStatus status = realCreateFromHwnd(window, graphics);
    if (status == Ok && *graphics != nullptr) InterlockedIncrement(&graphicsLive);
    return status;
}
GpStatus WINGDIPAPI CountedCreateFromHdc(HDC dc, GpGraphics** graphics) {
    const GpStatus status = realCreateFromHdc(dc, graphics);
    if (status == Ok && *graphics != nullptr) InterlockedIncrement(&graphicsLive);
    return status;
}
// A delete that fails leaves the object counted as alive.
GpStatus WINGDIPAPI CountedDeleteGraphics(GpGraphics* graphics) {
    const GpStatus status = realDeleteGraphics(graphics);
    if (status == Ok && graphics != nullptr) InterlockedDecrement(&graphicsLive);
    return status;
}
GpStatus WINGDIPAPI CountedCreateSolidFill(Gdiplus::ARGB colour, GpSolidFill** brush) {
    const GpStatus status = realCreateSolidFill(colour, brush);
    if (status == Ok && *brush != nullptr) InterlockedIncrement(&brushesLive);
    return status;
}
// Takes a brush of any kind, while only solid fills are added, so the total balances as long as
// solid fills are the only brushes deleted.
GpStatus WINGDIPAPI CountedDeleteBrush(GpBrush* brush) {
    const GpStatus status = realDeleteBrush(brush);
    if (status == Ok && brush != nullptr) InterlockedDecrement(&brushesLive);
    return status;
}

// The bitmap of a call that the maker answers, counted through the GDI+ calls
// the maker makes.
GpStatus MadeByMaker(INT width, INT height, GpBitmap** bitmap) {
    // The flag sends the maker's own bitmap calls to the real functions; without it they would
    // come back here and recurse without end. Those calls also add to imagesLive, so adding here
    // would count the bitmap twice.
    makerRunning = true;
    GpBitmap* made = maker(width, height);
    makerRunning = false;
    // The caller's *bitmap is left untouched in this case.
    if (made == nullptr) return Gdiplus::OutOfMemory;
    *bitmap = made;
    return Ok;
}

// A refused lock's record: all of the bitmap (or the rectangle asked for), in
// the format asked for, four bytes a pixel, over a fresh decoy (a word longer,
// so that even an empty one has an address).
void FillDecoyRecord(GpBitmap* bitmap, const Gdiplus::GpRect* rect, Gdiplus::PixelFormat format,
                     BitmapData* data) {
    UINT width = 0;
    UINT height = 0;
    if (rect != nullptr) {
        width = static_cast<UINT>(rect->Width);
        height = static_cast<UINT>(rect->Height);
    } else {
        gdip::GdipGetImageWidth(reinterpret_cast<GpImage*>(bitmap), &width);
        gdip::GdipGetImageHeight(reinterpret_cast<GpImage*>(bitmap), &height);
    }
    // Must come before the refill, which wipes the traces of writes through the previous record.
    decoyWrites += DecoyBytesChanged();
    // A 3 by 2 bitmap gets 3 * 2 * 4 + 4 = 28 bytes and a stride of 12. The refill may move the
    // buffer, so Scan0 is taken after it, and the record of an earlier refusal must no longer be
    // used.
    decoy.assign(static_cast<std::size_t>(width) * height * 4 + 4, kDecoyByte);
    data->Width = width;
    data->Height = height;
    data->Stride = static_cast<INT>(width * 4);
    data->PixelFormat = format;
    data->Scan0 = decoy.data();
    data->Reserved = 0;
}

GpStatus WINGDIPAPI CountedCreateBitmapFromScan0(INT width, INT height, INT stride,
                                                 Gdiplus::PixelFormat format, BYTE* scan0,
                                                 GpBitmap** bitmap) {
    // A call that brings its own pixels goes to GDI+ even while a maker is set. The maker receives
    // only the size, not the stride or the format.
    if (maker != nullptr && !makerRunning && scan0 == nullptr) return MadeByMaker(width, height, bitmap);
    const GpStatus status = realCreateBitmapFromScan0(width, height, stride, format, scan0, bitmap);
    if (status == Ok && *bitmap != nullptr) InterlockedIncrement(&imagesLive);
    return status;
}
GpStatus WINGDIPAPI CountedCreateBitmapFromGraphics(INT width, INT height, GpGraphics* graphics,
                                                    GpBitmap** bitmap) {
    if (maker != nullptr && !makerRunning) return MadeByMaker(width, height, bitmap);
    const GpStatus status = realCreateBitmapFromGraphics(width, height, graphics, bitmap);
    if (status == Ok && *bitmap != nullptr) InterlockedIncrement(&imagesLive);
    return status;
}
GpStatus WINGDIPAPI CountedDisposeImage(GpImage* image) {
    const GpStatus status = realDisposeImage(image);
    if (status == Ok && image != nullptr) InterlockedDecrement(&imagesLive);
    return status;
}
GpStatus WINGDIPAPI CountedLockBits(GpBitmap* bitmap, const Gdiplus::GpRect* rect, UINT mode,
                                    Gdiplus::PixelFormat format, BitmapData* data) {
    // A refused lock never reaches GDI+ and changes neither lock total, so there is nothing to
    // unlock after it.
    if (refusal != nullptr && refusal(bitmap)) {
        FillDecoyRecord(bitmap, rect, format, data);
        return Gdiplus::WrongState;
    }
    const GpStatus status = realLockBits(bitmap, rect, mode, format, data);
    if (status == Ok) {
        InterlockedIncrement(&locksHeld);
        InterlockedIncrement(&locksTaken);
    }
    return status;
}
GpStatus WINGDIPAPI CountedUnlockBits(GpBitmap* bitmap, BitmapData* data) {
    const GpStatus status = realUnlockBits(bitmap, data);
    // An unlock that GDI+ rejects, such as one without a lock, does not take the total below what
    // is held.
    if (status == Ok) InterlockedDecrement(&locksHeld);
    return status;
}

// Reports success without calling user32, so a caller goes on as if the cursor were confined or
// freed.
BOOL WINAPI CountedClipCursor(const RECT* rect) {
    InterlockedIncrement(rect != nullptr ? &confinements : &frees);
    return TRUE;
}

// Stores the real address before patching, because a wrapper may be called as soon as its entry is
// replaced. False when the export is missing or no entry held it.
template <typename Function>
bool Count(const char* name, Function* real, Function counted) {
    *real = Exported<Function>("gdiplus.dll", name);
    return *real != nullptr && ReplaceImport("gdiplus.dll", reinterpret_cast<void*>(*real),
                                             reinterpret_cast<void*>(counted)) > 0;
}

}  // namespace

bool ReplaceGdipImports() {
    static bool started = false;
    static bool complete = true;
    // A second pass would find no entry still holding an original and report failure, so the first
    // answer is kept.
    if (started) return complete;
    started = true;
    // The &= has no short circuit: when one function is not found, the rest are still put in place
    // and only the result turns false.
    complete &= Count("GdipCreateFromHWND", &realCreateFromHwnd, CountedCreateFromHwnd);
    complete &= Count("GdipCreateFromHDC", &realCreateFromHdc, CountedCreateFromHdc);
    complete &= Count("GdipDeleteGraphics", &realDeleteGraphics, CountedDeleteGraphics);
    complete &= Count("GdipCreateSolidFill", &realCreateSolidFill, CountedCreateSolidFill);
    complete &= Count("GdipDeleteBrush", &realDeleteBrush, CountedDeleteBrush);
    complete &= Count("GdipCreateBitmapFromScan0", &realCreateBitmapFromScan0, CountedCreateBitmapFromScan0);
    complete &= Count("GdipCreateBitmapFromGraphics", &realCreateBitmapFromGraphics,
                      CountedCreateBitmapFromGraphics);
    complete &= Count("GdipDisposeImage", &realDisposeImage, CountedDisposeImage);
    complete &= Count("GdipBitmapLockBits", &realLockBits, CountedLockBits);
    complete &= Count("GdipBitmapUnlockBits", &realUnlockBits, CountedUnlockBits);
    return complete;
}

GdipCensus CurrentGdipCensus() {
    // The values follow the order of GdipCensus's fields. Each is read on its own, so calls on
    // other threads can fall between two reads.
    return GdipCensus{graphicsLive, brushesLive, imagesLive, locksHeld, locksTaken};
}

bool MakeBitmapsWith(BitmapMaker newMaker) {
    // On failure the maker set before stays in force.
    if (!ReplaceGdipImports()) return false;
    maker = newMaker;
    return true;
}

bool RefuseLocksWith(LockRefusal newRefusal) {
    if (!ReplaceGdipImports()) return false;
    refusal = newRefusal;
    return true;
}

// Adds the finished decoys to the current one and changes nothing: 5 bytes from earlier decoys and
// 3 in this one give 8, however often it is asked. Nothing resets the sum, so a test compares
// readings from before and after.
long WritesThroughRefusedLocks() { return decoyWrites + DecoyBytesChanged(); }

std::string DescribeGdipObjects(const GdipCensus& census) {
    // The locks taken are left out, since that total grows even when every lock is released and
    // would make two balanced moments differ.
    return "graphics " + std::to_string(census.graphics) + ", brushes " + std::to_string(census.brushes) +
           ", images " + std::to_string(census.images) + ", locks held " + std::to_string(census.locksHeld);
}

std::string CurrentGdipObjects() { return DescribeGdipObjects(CurrentGdipCensus()); }

std::string GdipObjectsAlive() {
    const GdipCensus census = CurrentGdipCensus();
    // Compares with zero rather than for more than zero, so a negative total, from deleting an
    // object made before the wrappers were in place, is reported too.
    if (census.graphics == 0 && census.brushes == 0 && census.images == 0 && census.locksHeld == 0) return "";
    return DescribeGdipObjects(census);
}

void CountConfinementInsteadOfClipping() {
    static bool replaced = false;
    if (replaced) return;
    replaced = true;
    // No real address is kept, because the replacement never calls it.
    ReplaceImport("user32.dll", reinterpret_cast<void*>(Exported<ClipCursorFn>("user32.dll", "ClipCursor")),
                  reinterpret_cast<void*>(CountedClipCursor));
}

ConfinementCounts CurrentConfinementCounts() { return ConfinementCounts{confinements, frees}; }

std::size_t PrivateBytes() {
    PROCESS_MEMORY_COUNTERS_EX counters{};
    // The size tells the call that the longer EX record is passed behind the cast. The record
    // starts zeroed, so a failed call gives 0.
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                         sizeof(counters));
    return counters.PagefileUsage;
}
