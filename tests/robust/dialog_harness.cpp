#include "tests/robust/dialog_harness.h"

#include <psapi.h>

#include <gtest/gtest.h>

#include "app/startup.h"
#include "platform/shared_handles.h"
#include "res/resource.h"
#include "tests/robust/guarded_bitmaps.h"
#include "tests/support/gdip_census.h"

bool CloseMainDialog(const DialogWindows& windows) {
    SendMessageW(windows.dialog, WM_CLOSE, 0, 0);
    const bool hidden = !IsWindowVisible(windows.dialog);
    DestroyWindow(windows.dialog);
    PumpMessages();
    return hidden;
}

void ExpectEverythingReleased() {
    EXPECT_EQ(GdipObjectsAlive(), "") << "alive after the dialog has gone";
    UseOrdinaryBitmaps();
    EXPECT_EQ(ReleaseGuardedBitmaps(), 0u) << "bytes written beside the pixel buffers";
}

SIZE ClientSize(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    return SIZE{client.right, client.bottom};
}

void SendStroke(HWND canvas, const std::vector<POINT>& points) {
    if (points.empty()) return;
    SendMessageW(canvas, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(points[0].x, points[0].y));
    for (std::size_t i = 1; i < points.size(); ++i) {
        SendMessageW(canvas, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(points[i].x, points[i].y));
    }
    SendMessageW(canvas, WM_LBUTTONUP, 0, MAKELPARAM(points.back().x, points.back().y));
}

bool PickCell(HWND palette, int column, int row) {
    if (!PutCursorOnSwatch(palette, column, row)) return false;
    const POINT client = SwatchCentre(column, row);
    SendMessageW(palette, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(client.x, client.y));
    SendMessageW(palette, WM_LBUTTONUP, 0, MAKELPARAM(client.x, client.y));
    return true;
}

ColourWord ColourSlot(const DialogWindows& windows) { return ReadColourSlot(windows.canvas); }

UINT AlphaFieldNumber(const DialogWindows& windows) {
    return GetDlgItemInt(windows.dialog, IDC_ALPHAEDIT, nullptr, TRUE);
}

void ExpectDialogStillWorks(const DialogWindows& windows) {
    // Whatever stroke the storm left open ends here, and with it the confinement.
    SendMessageW(windows.canvas, WM_LBUTTONUP, 0, 0);

    // Swatch (3, 2) is 0xFF008E00; the "50%" preset puts the slider at 128, alpha 127.
    SendMessageW(windows.dialog, WM_COMMAND, MAKEWPARAM(IDC_50PCT, BN_CLICKED), 0);
    EXPECT_EQ(AlphaFieldNumber(windows), 128u);
    ASSERT_TRUE(PickCell(windows.palette, 3, 2)) << "the cursor could not reach the palette";
    EXPECT_EQ(ColourSlot(windows), 0x7F008E00u) << "a pick after the storm";
    SendMessageW(windows.dialog, WM_COMMAND, MAKEWPARAM(IDC_OPQ, BN_CLICKED), 0);
    EXPECT_EQ(ColourSlot(windows), 0xFF008E00u) << "a preset after the storm";
    EXPECT_EQ(AlphaFieldNumber(windows), 255u);

    // An L of two segments: row 20 from x 10 to 60, then column 60 down to row 70.
    Pixels before;
    ASSERT_TRUE(CopyBitmapPixels(BitmapOf(windows.canvas), &before)) << "the canvas bitmap cannot be locked";
    SendStroke(windows.canvas, {{10, 20}, {60, 20}, {60, 70}});
    Pixels after;
    CopyBitmapPixels(BitmapOf(windows.canvas), &after);
    ASSERT_EQ(after.words.size(), before.words.size());
    std::size_t wrong = 0;
    for (int y = 0; y < after.height; ++y) {
        for (int x = 0; x < after.width; ++x) {
            const bool onStroke = (y == 20 && x >= 10 && x <= 60) || (x == 60 && y >= 20 && y <= 70);
            const ColourWord expected = onStroke ? 0xFF008E00u : before.at(x, y);
            if (after.at(x, y) != expected) ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0u) << "pixels that a stroke after the storm got wrong";
}

std::size_t PrivateBytes() {
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                         sizeof(counters));
    return counters.PagefileUsage;
}
