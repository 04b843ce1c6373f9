// A count of the GDI+ objects and bitmap locks this process holds, and a
// stand-in for cursor confinement. Both work by replacing entries of the
// executable's import table, so the program's code runs unchanged: every GDI+
// call it makes still reaches gdiplus.dll, and is counted on the way.
#pragma once

#include "platform/platform.h"

struct GdipCensus {
    long graphics;  // made by GdipCreateFromHWND / GdipCreateFromHDC, not yet deleted
    long brushes;   // made by GdipCreateSolidFill, not yet deleted
    long images;    // made by GdipCreateBitmapFromScan0 / FromGraphics, not yet disposed of
    long locksHeld;   // GdipBitmapLockBits that succeeded, minus unlocks
    long locksTaken;  // every lock that succeeded
};

// Starts counting; objects made before this are not seen. Idempotent. False
// when some call could not be found in the import table (it would go uncounted).
bool StartGdipCensus();
GdipCensus CurrentGdipCensus();

// Replaces ClipCursor with a counter that confines nothing. Under Wine every
// confinement is an X pointer grab of about 1.6 ms, which long runs of strokes
// cannot afford; the canvas's code still calls it at every press and release.
struct ConfinementCounts {
    long confined;  // calls with a rectangle
    long freed;     // calls without one
};
void CountConfinementInsteadOfClipping();
ConfinementCounts CurrentConfinementCounts();
