// The program's libraries and its real main dialog inside a test process, for
// tests that drive the dialog by messages and read its state back.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/dialog_search.h"
#include "tests/support/narrow.h"

// The program's own start-up (StartLintrove), once per process and left
// running until EndLibraries: hInstance is this executable, the class
// cursors come from the working directory of that moment, both control classes
// are registered, COM, the common controls and GDI+ are started. Says whether
// GDI+ started, the same answer on every call.
bool StartLibrariesOnce();

// After the last test: GDI+ and COM shut down as the program shuts them down,
// so that a test process does not end with GDI+ still running (its exit could
// then crash after every test had passed). Nothing when they were not started.
void EndLibraries();

// Dispatches whatever is queued for this thread, paints included, then returns.
void PumpMessages();
// Dispatches this thread's messages as they come for the time given: for a
// window just shown to show and paint itself where nothing can be waited for.
void PumpMessagesFor(DWORD milliseconds);

struct DialogWindows {
    HWND dialog = nullptr;
    HWND canvas = nullptr;
    HWND palette = nullptr;
    HWND trackbar = nullptr;
    HWND edit = nullptr;
};

// The controls of a main dialog, in this process or another.
DialogWindows MainDialogWindows(HWND dialog);

// StartLibrariesOnce, then CreateDialogParamW(hInstance, IDD_MAIN, no owner,
// MainDlgProc, 0), painted once. All windows are null when it could not be
// made, and GetLastError still says why.
DialogWindows OpenMainDialog();

// DestroyWindow, which tears the dialog down without the wait that hiding a
// top-level window costs under Xvfb, then whatever that leaves queued.
void DestroyMainDialog(const DialogWindows& windows);

// The visible dialog boxes (class "#32770", message boxes included) of the
// thread, keep aside.
std::vector<HWND> DialogBoxesOfThread(DWORD threadId, HWND keep);

// The caption of a window.
std::wstring CaptionOf(HWND window);

// Closes every visible dialog box of the thread but keep, whatever its
// caption, so that a test whose box never came does not leave its thread
// waiting in another one's loop. Gives their captions.
std::vector<std::wstring> CloseDialogBoxesOfThread(DWORD threadId, HWND keep);

// The client point at the centre of palette cell (column, row): the cells of
// a pick are 16 pixels square.
POINT SwatchCentre(int column, int row);

// Puts the cursor on a point of a window's client area, of a window in this
// process or another. False when the cursor did not get there (something
// confines it).
bool PutCursorAt(HWND window, POINT client);

// Puts the cursor on the centre of a palette cell, where a press then picks
// that cell; as PutCursorAt.
bool PutCursorOnSwatch(HWND palette, int column, int row);

// The GDI+ bitmap a canvas or palette control keeps in its GWLP_USERDATA.
GpBitmap* BitmapOf(HWND control);

// The size of a window's client area.
SIZE ClientSize(HWND window);

// The pixels of a bitmap, row by row.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<ColourWord> words;  // width words per row

    ColourWord at(int x, int y) const { return words[static_cast<size_t>(y) * width + x]; }
    ColourWord& at(int x, int y) { return words[static_cast<size_t>(y) * width + x]; }
};

// Copies a bitmap's pixels out through a whole read lock. False, with pixels
// left empty, when the bitmap cannot be locked.
bool CopyBitmapPixels(GpBitmap* bitmap, Pixels* pixels);

// A Unix path as Wine's Z: drive names it; a path that is not absolute is kept.
std::wstring WindowsPathOf(const std::string& path);
