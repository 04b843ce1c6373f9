/*
 * Brings up the libraries and both control classes, runs the dialog, then takes the libraries down
 * again. Order matters: registration reads hInstance and the cursors from the globals, so those
 * are filled first, and both classes exist before the dialog opens. Only the GDI+ result is
 * carried from start to end.
 */
#include "app/startup.h"

#include "app/main_dialog.h"
#include "canvas/canvas.h"
#include "palette/palette.h"
#include "res/resource.h"

HINSTANCE hInstance = nullptr;
HCURSOR hPencilCursor = nullptr;
HCURSOR hColorPickerCursor = nullptr;
ULONG_PTR GdiplusToken = 0;

namespace {

// Seven 32-bit values per window; the canvas keeps its colour slot in the first.
const int kControlWindowExtra = 28;

HCURSOR LoadCursorFile(const wchar_t* path) {
    // Sizes of 0 without LR_DEFAULTSIZE keep the dimensions stored in the file.
    return static_cast<HCURSOR>(LoadImageW(nullptr, path, IMAGE_CURSOR, 0, 0, LR_LOADFROMFILE));
}

}  // namespace

void LoadClassCursors() {
    hPencilCursor = LoadCursorFile(L"Cursors\\Pencil.cur");
    hColorPickerCursor = LoadCursorFile(L"Cursors\\ColorPicker.cur");
}

void RegisterControlClasses() {
    WNDCLASSEXW windowClass;
    ZeroMemory(&windowClass, sizeof(windowClass));

    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = CanvasProc;
    windowClass.cbWndExtra = kControlWindowExtra;
    windowClass.hInstance = hInstance;
    windowClass.hCursor = hPencilCursor;
    // A system colour index passed as a brush needs the 1 added, so that index 0 differs from no
    // brush.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = L"Picturebox_class";
    RegisterClassExW(&windowClass);

    // The structure is reused: members neither block sets keep their zeros, and a line dropped
    // here would inherit the canvas's value.
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = PaletteProc;
    windowClass.cbWndExtra = kControlWindowExtra;
    windowClass.hInstance = hInstance;
    windowClass.hCursor = hColorPickerCursor;
    // With no brush, default erasing paints nothing.
    windowClass.hbrBackground = nullptr;
    windowClass.lpszClassName = L"Palette_class";
    RegisterClassExW(&windowClass);
}

bool StartLintrove() {
    hInstance = GetModuleHandleW(nullptr);
    LoadClassCursors();
    RegisterControlClasses();
    CoInitialize(nullptr);
    InitCommonControls();
    // The last FALSE keeps GDI+'s own background thread, which is what allows a null output
    // argument below.
    const Gdiplus::GdiplusStartupInput startupInput(nullptr, FALSE, FALSE);
    return Gdiplus::GdiplusStartup(&GdiplusToken, &startupInput, nullptr) == Gdiplus::Ok;
}

void EndLintrove(bool gdiplusStarted) {
    if (gdiplusStarted) Gdiplus::GdiplusShutdown(GdiplusToken);
    CoUninitialize();
}

// Should GDI+ fail to start, the dialog still runs: its controls then get no
// GDI+ objects and draw nothing, and the program still exits with 0.
void RunLintrove() {
    const bool gdiplusStarted = StartLintrove();
    DialogBoxParamW(hInstance, MAKEINTRESOURCEW(IDD_MAIN), nullptr, MainDlgProc, 0);
    EndLintrove(gdiplusStarted);
}
