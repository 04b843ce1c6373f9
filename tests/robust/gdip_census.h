// A count of the GDI+ objects and bitmap locks this process holds, and a
// stand-in for cursor confinement. Both work by replacing entries of the
// executable's import table, so the program's code runs unchanged: every GDI+
// call it makes still reaches gdiplus.dll, and is counted on the way.
#pragma once

#include <string>

#include "platform/platform.h"

struct GdipCensus {
    long graphics;  // made by GdipCreateFromHWND / GdipCreateFromHDC, not yet deleted
    long brushes;   // made by GdipCreateSolidFill, not yet deleted
    long images;    // made by GdipCreateBitmapFromScan0 / FromGraphics, not yet disposed of
    long locksHeld;   // GdipBitmapLockBits that succeeded, minus unlocks
    long locksTaken;  // every lock that succeeded
};

// Every import-table entry of this executable that holds `original` (an
// export of dll) now holds `replacement`. Returns how many were replaced.
int ReplaceImport(const char* dll, void* original, void* replacement);

// Starts counting; objects made before this are not seen. Idempotent. False
// when some call could not be found in the import table (it would go uncounted).
bool StartGdipCensus();
GdipCensus CurrentGdipCensus();

// The live objects of a census and the bitmaps the program's factory has made
// and not yet disposed of: "graphics G, brushes B, images I, locks held L,
// bitmaps N", for comparing two moments in one check that shows both.
std::string DescribeGdipObjects(const GdipCensus& census, long bitmaps);
// Those of now.
std::string CurrentGdipObjects();
// What is alive now; empty when no graphics, brush, image, lock or bitmap is.
std::string GdipObjectsAlive();

// Replaces ClipCursor with a counter that confines nothing. Under Wine every
// confinement is an X pointer grab of about 1.6 ms, which long runs of strokes
// cannot afford; the canvas's code still calls it at every press and release.
struct ConfinementCounts {
    long confined;  // calls with a rectangle
    long freed;     // calls without one
};
void CountConfinementInsteadOfClipping();
ConfinementCounts CurrentConfinementCounts();
