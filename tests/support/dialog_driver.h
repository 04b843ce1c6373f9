// The one driver of the main dialog for the C++ tests and the stroke
// benchmark: the program's libraries and its real dialog in the test process,
// or the dialog of a program in another process (program_process.h) the same
// way; strokes, picks and button clicks by messages; and the colour slot, the
// slider, the alpha field and the bitmaps read back. Each is done one way, and
// here only. No GoogleTest, so that the benchmark uses it too: the judged
// reads and the fixture are dialog_checks.h.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/dialog_search.h"
#include "tests/support/narrow.h"
#include "tests/support/wait.h"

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

// WM_CLOSE, which must hide the dialog (EndDialog), then DestroyWindow. False
// when the dialog was still visible after WM_CLOSE. Slow under Xvfb: with no
// window manager to answer, Wine waits 2 s for every hidden top-level window;
// DestroyMainDialog, for when the closing itself is not under test, skips that wait.
bool CloseMainDialog(const DialogWindows& windows);

// How an action's messages reach the dialog's windows.
enum class Delivery {
    Sent,    // SendMessageW: handled before the call returns, for a dialog of this thread
    Posted,  // PostMessageW: for another thread or process, whose handling the caller waits for
};

// The left button on the canvas, at a client point (each coordinate taken as
// 16 bits, as a mouse message carries it).
void PressCanvas(HWND canvas, POINT at, Delivery delivery = Delivery::Sent);
void MoveOnCanvas(HWND canvas, POINT at, Delivery delivery = Delivery::Sent);
void ReleaseCanvas(HWND canvas, POINT at, Delivery delivery = Delivery::Sent);

// A stroke: a press at the first point, a move to each next one, the release
// at the last.
void Stroke(HWND canvas, const std::vector<POINT>& points, Delivery delivery = Delivery::Sent);

// Puts the cursor on a point of a window's client area, of a window in this
// process or another; under Wine a pointer event that another process reports
// late can put it back where X had it, so it is put again until it stays, for
// up to a second. False when it did not get there (something confines it).
bool PutCursorAt(HWND window, POINT client);

// The client point at the centre of palette cell (column, row).
POINT SwatchCentre(int column, int row);

// A pick: the cursor put on a client point of the palette (which may lie
// outside the control), then a press and a release. The palette picks under
// the cursor, not at the point a press carries: these carry the point
// mirrored through the swatch table's centre, whose cell is never the
// cursor's, so that a pick at the message's point would show. False, and no
// press, when the cursor did not get there.
bool PickAt(HWND palette, POINT client, Delivery delivery = Delivery::Sent);
// The same at the centre of a cell.
bool PickSwatch(HWND palette, int column, int row, Delivery delivery = Delivery::Sent);

// A click of one of the dialog's buttons (a preset, "Check GDI+") as the
// button tells its dialog: WM_COMMAND with the id and BN_CLICKED, and the
// button's handle.
void ClickButton(HWND dialog, int id, Delivery delivery = Delivery::Sent);

// What the dialog holds, read as the program leaves it, of a dialog in this
// process or another: the colour slot (index 0 of the canvas's window values),
// the slider's position (TBM_GETPOS) and the alpha field's text (WM_GETTEXT).
ColourWord ColourSlotOf(const DialogWindows& windows);
int SliderPositionOf(const DialogWindows& windows);
std::wstring AlphaFieldOf(const DialogWindows& windows);

// The GDI+ bitmap a canvas or palette control of this process keeps in its
// GWLP_USERDATA.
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

// OK pressed on a dialog box (a message box ends on any of its buttons'
// commands), posted, so that any thread may press it.
void PressOk(HWND box);

// Presses OK on every visible dialog box of the thread but keep, whatever its
// caption, so that a test whose box never came does not leave its thread
// waiting in another one's loop. Gives their captions.
std::vector<std::wstring> CloseDialogBoxesOfThread(DWORD threadId, HWND keep);
