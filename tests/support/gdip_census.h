// What the in-process tests put between the program's code and gdiplus.dll: a
// count of the GDI+ objects and bitmap locks this process holds, bitmaps of
// the tests' own making in place of GDI+'s, locks that fail, and a stand-in
// for cursor confinement. All of it works by replacing entries of this
// executable's import table, which the program's code, linked in statically,
// calls through: that code runs exactly as it ships, and every GDI+ call it
// makes is seen on its way to gdiplus.dll.
#pragma once

#include <cstddef>
#include <string>

#include "platform/platform.h"

struct GdipCensus {
    long graphics;  // made by GdipCreateFromHWND / GdipCreateFromHDC, not yet deleted
    long brushes;   // made by GdipCreateSolidFill, not yet deleted
    long images;    // made by GdipCreateBitmapFromScan0 / FromGraphics (or a maker), not yet disposed of
    long locksHeld;   // GdipBitmapLockBits that succeeded, minus unlocks
    long locksTaken;  // every lock that succeeded
};

// The one patcher of import tables: every entry of the module's imports from
// dll that holds `original` (an export of dll, as GetProcAddress gives it) now
// holds `replacement`. Returns how many were replaced; 0 when the module
// imports no such function from dll, or nothing at all.
int ReplaceImport(HMODULE module, const char* dll, void* original, void* replacement);
// The same in this executable, whose imports the program's code calls through.
int ReplaceImport(const char* dll, void* original, void* replacement);

// Puts the counters, and with them the makers' and refusals' switches below,
// into the import table; objects made before this are not seen. Idempotent.
// False when some call could not be found in the import table (it would go
// unseen).
bool ReplaceGdipImports();
GdipCensus CurrentGdipCensus();

// Makes the bitmap of a GdipCreateBitmapFromScan0 that brings no pixel buffer
// of its own, as the program's ARGB bitmaps are made, and of every
// GdipCreateBitmapFromGraphics; null: that call fails (OutOfMemory) and gives
// no bitmap. The GDI+ calls a maker makes itself go to gdiplus.dll.
typedef GpBitmap* (*BitmapMaker)(INT width, INT height);
// From now on the maker makes those bitmaps; null puts GDI+'s own back.
// ReplaceGdipImports first; false when it failed.
bool MakeBitmapsWith(BitmapMaker maker);

// True when a lock of this bitmap is to fail.
typedef bool (*LockRefusal)(GpBitmap* bitmap);
// From now on a GdipBitmapLockBits of a bitmap the refusal names fails
// (WrongState) and locks nothing, yet leaves the record filled as a lock of
// the whole bitmap would: over a decoy buffer of a known byte, so that code
// which uses the record of a failed lock reads that byte and its writes show
// in WritesThroughRefusedLocks. Null lets every lock through again.
// ReplaceGdipImports first; false when it failed.
bool RefuseLocksWith(LockRefusal refusal);
// How many bytes of the decoys have been changed since the process began.
long WritesThroughRefusedLocks();

// The live objects of a census: "graphics G, brushes B, images I, locks held
// L", for comparing two moments in one check that shows both.
std::string DescribeGdipObjects(const GdipCensus& census);
// Those of now.
std::string CurrentGdipObjects();
// What is alive now; empty when no graphics, brush, image or lock is.
std::string GdipObjectsAlive();

// Beside the census, the process's committed private memory (PagefileUsage;
// PrivateUsage reads 0 under Wine).
std::size_t PrivateBytes();

// Replaces ClipCursor with a counter that confines nothing. Under Wine every
// confinement is an X pointer grab of about 1.6 ms, which long runs of strokes
// cannot afford; the canvas's code still calls it at every press and release.
struct ConfinementCounts {
    long confined;  // calls with a rectangle
    long freed;     // calls without one
};
void CountConfinementInsteadOfClipping();
ConfinementCounts CurrentConfinementCounts();
