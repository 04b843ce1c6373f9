/*
 * Drives the main dialog from inside the test process with sent messages, which return only once
 * the window has handled them, so each result can be read straight after. The central check
 * follows a storm of input: it sets a preset, picks a swatch, sets another preset and draws a
 * stroke, and each step builds on the colour the one before left in the canvas's slot. The drawn
 * pixels are compared with the closed-form line. Other helpers close the dialog, check afterwards
 * that its objects are gone, and measure the process's memory.
 */
#include "tests/robust/dialog_harness.h"

#include <psapi.h>

#include <gtest/gtest.h>

#include "app/startup.h"
#include "canvas/colour_slot.h"
#include "tests/oracle/facts.h"
#include "tests/oracle/line_model.h"
#include "tests/robust/guarded_bitmaps.h"
#include "tests/support/gdip_census.h"

bool CloseMainDialog(const DialogWindows& windows) {
    SendMessageW(windows.dialog, WM_CLOSE, 0, 0);
    // Read between the close and the destruction: WM_CLOSE has been handled by now, and after
    // DestroyWindow the handle could no longer tell whether the close itself hid the window.
    const bool hidden = !IsWindowVisible(windows.dialog);
    DestroyWindow(windows.dialog);
    PumpMessages();
    return hidden;
}

// Belongs after CloseMainDialog, as a living dialog's GDI+ objects would be counted as left over.
// The census is compared as text, so a failure prints what it lists.
void ExpectEverythingReleased() {
    EXPECT_EQ(GdipObjectsAlive(), "") << "alive after the dialog has gone";
    UseOrdinaryBitmaps();
    EXPECT_EQ(ReleaseGuardedBitmaps(), 0u) << "bytes written beside the pixel buffers";
}

// Two or more points give one press, a move to each later point and a release at the last; a
// single point is a press and release in place. MAKELPARAM keeps 16 bits of each coordinate, so
// points must fit a signed 16-bit number.
void SendStroke(HWND canvas, const std::vector<POINT>& points) {
    if (points.empty()) return;
    SendMessageW(canvas, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(points[0].x, points[0].y));
    for (std::size_t i = 1; i < points.size(); ++i) {
        SendMessageW(canvas, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(points[i].x, points[i].y));
    }
    SendMessageW(canvas, WM_LBUTTONUP, 0, MAKELPARAM(points.back().x, points.back().y));
}

// Moves the real cursor as well as sending the point in the messages. If the cursor cannot be put
// there, nothing is sent and the slot keeps its colour.
bool PickCell(HWND palette, int column, int row) {
    if (!PutCursorOnSwatch(palette, column, row)) return false;
    const POINT client = SwatchCentre(column, row);
    SendMessageW(palette, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(client.x, client.y));
    SendMessageW(palette, WM_LBUTTONUP, 0, MAKELPARAM(client.x, client.y));
    return true;
}

ColourWord ColourSlot(const DialogWindows& windows) { return ReadColourSlot(windows.canvas); }

// No success flag is asked for, so a field without a readable number gives 0, like a field that
// shows 0.
UINT AlphaFieldNumber(const DialogWindows& windows) {
    return GetDlgItemInt(windows.dialog, oracle::kAlphaedit, nullptr, TRUE);
}

// Most mismatches are reported and the checks go on; a cursor that cannot reach the swatch, a
// bitmap that cannot be read or a changed bitmap size ends them, as the later steps need these.
void ExpectDialogStillWorks(const DialogWindows& windows, expect::Caller caller) {
    // Whatever stroke the storm left open ends here, and with it the confinement.
    SendMessageW(windows.canvas, WM_LBUTTONUP, 0, 0);

    // A preset, a pick under it, and the first preset, which keeps the picked colour.
    const oracle::Preset& half = *oracle::FindPreset(oracle::k50pct);
    const oracle::Preset& opaque = oracle::kPresets[0];
    const int column = 3, row = 2;
    const ColourWord swatch = oracle::kSwatchWords[row][column];
    SendMessageW(windows.dialog, WM_COMMAND, MAKEWPARAM(half.id, BN_CLICKED), 0);
    expect::Judge(caller, static_cast<UINT>(half.shown), AlphaFieldNumber(windows), "the alpha field after a preset after the storm");
    if (!PickCell(windows.palette, column, row)) {
        return expect::Fail(caller, "the cursor after the storm", "on palette cell " + expect::At(column, row),
                            "somewhere else: something still confines it");
    }
    expect::Judge(caller, expect::Word(oracle::WithAlpha(swatch, half.alpha)), expect::Word(ColourSlot(windows)),
                  "the colour slot after a pick after the storm, cell " + expect::At(column, row));
    SendMessageW(windows.dialog, WM_COMMAND, MAKEWPARAM(opaque.id, BN_CLICKED), 0);
    // No new pick came between, so the slot must hold the same swatch with only its alpha
    // replaced.
    expect::Judge(caller, expect::Word(oracle::WithAlpha(swatch, opaque.alpha)), expect::Word(ColourSlot(windows)),
                  "the colour slot after a preset after the storm");
    expect::Judge(caller, static_cast<UINT>(opaque.shown), AlphaFieldNumber(windows), "the alpha field after a preset after the storm");

    // An L of two segments: row 20 from x 10 to 60, then column 60 down to row 70.
    Pixels before;
    // The storm may have left any drawing, so the picture as it stands now, not a blank one, is
    // the base for the expected pixels.
    if (!CopyBitmapPixels(BitmapOf(windows.canvas), &before)) {
        return expect::Fail(caller, "the canvas bitmap after the storm", "a read lock", "none");
    }
    const std::vector<POINT> stroke = {{10, 20}, {60, 20}, {60, 70}};
    SendStroke(windows.canvas, stroke);
    Pixels after;
    CopyBitmapPixels(BitmapOf(windows.canvas), &after);
    if (!expect::Judge(caller, expect::At(before.width, before.height), expect::At(after.width, after.height),
                       "the canvas bitmap's size after a stroke after the storm")) {
        return;
    }
    Pixels expected = before;
    for (std::size_t i = 1; i < stroke.size(); ++i) {
        for (const line_model::Point& p : line_model::LinePixels(before.width, before.height, stroke[i - 1].x,
                                                                 stroke[i - 1].y, stroke[i].x, stroke[i].y)) {
            // Each segment has 51 pixels and both hold the corner (60, 20), which is set twice to
            // the same colour: 101 pixels in all. LinePixels clamps its end points, so the indices
            // stay inside the bitmap.
            expected.at(p.x, p.y) = oracle::WithAlpha(swatch, opaque.alpha);
        }
    }
    expect::ExpectPixels(expected, after, "the canvas after a stroke after the storm", caller);
}

std::size_t PrivateBytes() {
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                         sizeof(counters));
    // This is the memory committed to the whole process, not its working set, so pages trimmed
    // from RAM do not make it look smaller.
    return counters.PagefileUsage;
}
