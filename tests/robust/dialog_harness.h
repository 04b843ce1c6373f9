// What the robustness tests add to the shared dialog support: the program's
// start-up as it runs before its dialog, strokes and picks by messages, and a
// check that the dialog still works after a storm.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/platform.h"
#include "tests/support/dialog_support.h"

// What the program's start-up does before its dialog: the class cursors from
// the working directory, the libraries, GDI+ included, and the control
// classes. Once per process, after the GDI+ census has started.
void StartProgramLibraries();

// WM_CLOSE, which must hide the dialog (EndDialog), then DestroyWindow. False
// when the dialog was still visible after WM_CLOSE. Slow under Xvfb: with no
// window manager to answer, Wine waits 2 s for every hidden top-level window.
bool CloseMainDialog(const DialogWindows& windows);
// DestroyMainDialog, for when the closing itself is not under test, skips that wait.

SIZE ClientSize(HWND window);

// A stroke by messages: press at the first point, a move to each next one, release.
void SendStroke(HWND canvas, const std::vector<POINT>& points);

// Moves the cursor over the centre of a palette cell and presses there. False
// when the cursor did not get there (something still confines it).
bool PickCell(HWND palette, int column, int row);

ColourWord ColourSlot(const DialogWindows& windows);
UINT AlphaFieldNumber(const DialogWindows& windows);

// After a storm: a stroke writes exactly its pixels, a pick sets the colour
// slot, a preset sets the alpha. Reports through gtest.
void ExpectDialogStillWorks(const DialogWindows& windows);

// The process's committed private memory (PagefileUsage; PrivateUsage reads 0
// under Wine).
std::size_t PrivateBytes();
