// What the robustness tests add to the shared dialog support: strokes and
// picks by messages, and checks that the dialog still works after a storm and
// that it released everything once gone.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/platform.h"
#include "tests/support/dialog_support.h"
#include "tests/support/expect.h"

// WM_CLOSE, which must hide the dialog (EndDialog), then DestroyWindow. False
// when the dialog was still visible after WM_CLOSE. Slow under Xvfb: with no
// window manager to answer, Wine waits 2 s for every hidden top-level window.
bool CloseMainDialog(const DialogWindows& windows);
// DestroyMainDialog, for when the closing itself is not under test, skips that wait.

// After the dialog has gone: no GDI+ object, lock or bitmap of the program is
// left, and the guarded bitmaps (back to ordinary ones from here on) were
// written inside their buffers only. Reports through gtest.
void ExpectEverythingReleased();

// A stroke by messages: press at the first point, a move to each next one, release.
void SendStroke(HWND canvas, const std::vector<POINT>& points);

// Moves the cursor over the centre of a palette cell and presses there. False
// when the cursor did not get there (something still confines it).
bool PickCell(HWND palette, int column, int row);

ColourWord ColourSlot(const DialogWindows& windows);
UINT AlphaFieldNumber(const DialogWindows& windows);

// After a storm: a stroke writes exactly its pixels, a pick sets the colour
// slot, a preset sets the alpha. Reports through gtest, at the caller's line.
void ExpectDialogStillWorks(const DialogWindows& windows, expect::Caller caller = expect::Caller());

// The process's committed private memory (PagefileUsage; PrivateUsage reads 0
// under Wine).
std::size_t PrivateBytes();
