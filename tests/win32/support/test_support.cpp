/*
 * Moves pixels between tests and GDI+ bitmaps, and opens the program's real main dialog around
 * each test of a fixture. The pixel helpers report a refused lock or a wrong size at the caller's
 * place. SetUp starts the libraries before it creates the dialog and keeps the window handles,
 * which the accessors at the end use and TearDown needs to destroy the dialog.
 */
#include "tests/win32/support/test_support.h"

#include "platform/bitmaps.h"
#include "canvas/colour_slot.h"
#include "palette/alpha_slider.h"
#include "tests/oracle/facts.h"

Pixels ReadBitmapPixels(GpBitmap* bitmap, expect::Caller caller) {
    Pixels pixels;
    if (!CopyBitmapPixels(bitmap, &pixels)) expect::Fail(caller, "the bitmap", "a read lock", "none");
    return pixels;
}

void WriteBitmapPixels(GpBitmap* bitmap, const Pixels& pixels, expect::Caller caller) {
    BitmapData data;
    if (!LockWholeBitmap(bitmap, kLockReadWrite, &data)) {
        expect::Fail(caller, "the bitmap", "a write lock", "none");
        return;
    }
    if (expect::Judge(caller, expect::At(static_cast<int>(data.Width), static_cast<int>(data.Height)),
                      expect::At(pixels.width, pixels.height), "the size of the pixels written to the bitmap")) {
        for (int y = 0; y < pixels.height; ++y) {
            // Stride counts bytes, not pixels, and can be negative, so the row is found by signed
            // byte arithmetic: with a stride of 148, row 2 starts 296 bytes from Scan0.
            ColourWord* row = reinterpret_cast<ColourWord*>(static_cast<unsigned char*>(data.Scan0) +
                                                            static_cast<ptrdiff_t>(y) * data.Stride);
            for (int x = 0; x < pixels.width; ++x) row[x] = pixels.at(x, y);
        }
    }
    // Reached after a size mismatch too, so the bitmap does not stay locked.
    UnlockBitmap(bitmap, &data);
}

std::wstring ThisExecutableDirectory() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring directory(path, length);
    // The trailing separator is kept, so a file name can be appended directly. With no separator,
    // npos + 1 wraps to 0 and the result is empty.
    return directory.substr(0, directory.find_last_of(L"\\/") + 1);
}

std::wstring WindowText(HWND window) {
    wchar_t text[512] = {};
    SendMessageW(window, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text));
    return text;
}

void MainDialogTest::SetUp() {
    ASSERT_TRUE(StartLibrariesOnce()) << "GDI+ did not start";
    const DialogWindows windows = OpenMainDialog();
    ASSERT_NE(windows.dialog, nullptr) << "the main dialog could not be created, error " << GetLastError();
    dialog = windows.dialog;
    canvas = windows.canvas;
    trackbar = windows.trackbar;
    palette = windows.palette;
    ASSERT_EQ(hCanvas, canvas);
    ASSERT_EQ(hTrackbar, trackbar);
}

void MainDialogTest::TearDown() {
    // Frees the mouse if a test ended while it was still confined.
    ClipCursor(nullptr);
    DestroyMainDialog(DialogWindows{dialog, canvas, palette, trackbar, nullptr});
}

ColourWord MainDialogTest::slot() const { return static_cast<ColourWord>(GetWindowLongW(canvas, 0)); }

void MainDialogTest::setSlot(ColourWord colour) const { SetWindowLongW(canvas, 0, static_cast<LONG>(colour)); }

int MainDialogTest::sliderPosition() const { return static_cast<int>(SendMessageW(trackbar, TBM_GETPOS, 0, 0)); }

std::wstring MainDialogTest::fieldText() const { return WindowText(item(oracle::kAlphaedit)); }
