// GdipLintrove: freehand strokes written straight into the pixels of a 32-bit
// ARGB GDI+ bitmap, alpha included.
#include "app/startup.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    RunLintrove();
    ExitProcess(0);
}
