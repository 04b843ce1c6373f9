/*
 * Drives the main dialog by window messages and reads back what it holds. Actions go through
 * Deliver, which either sends a message or posts it, so the same strokes, picks and clicks serve a
 * dialog of this thread and one elsewhere; after posting, the caller must wait before reading. The
 * libraries' state is kept in two flags shared by StartLibrariesOnce and EndLibraries, and
 * OpenMainDialog starts them itself. Picks also move the real cursor, so they depend on nothing
 * else moving or confining it.
 */
#include "tests/support/dialog_driver.h"

#include "app/main_dialog.h"
#include "app/startup.h"
#include "platform/bitmaps.h"
#include "tests/oracle/facts.h"

namespace {

// Kept apart from the result below, so that a failed start is remembered and not tried again by
// the next call.
bool librariesStarted = false;
bool gdiplusStarted = false;

void Deliver(HWND window, UINT message, WPARAM wParam, LPARAM lParam, Delivery delivery) {
    if (delivery == Delivery::Sent) {
        SendMessageW(window, message, wParam, lParam);
    } else {
        PostMessageW(window, message, wParam, lParam);
    }
}

// Each coordinate keeps its low 16 bits: 40 stays 40, while -1 becomes 0xFFFF.
LPARAM PointParam(POINT at) { return MAKELPARAM(static_cast<WORD>(at.x), static_cast<WORD>(at.y)); }

}  // namespace

bool StartLibrariesOnce() {
    if (!librariesStarted) {
        librariesStarted = true;
        gdiplusStarted = StartLintrove();
    }
    return gdiplusStarted;
}

void EndLibraries() {
    if (!librariesStarted) return;
    // Clearing the flag makes a second call do nothing, and lets a later StartLibrariesOnce start
    // everything anew.
    librariesStarted = false;
    EndLintrove(gdiplusStarted);
}

DialogWindows MainDialogWindows(HWND dialog) {
    DialogWindows windows;
    windows.dialog = dialog;
    windows.canvas = GetDlgItem(dialog, oracle::kCanvas);
    windows.palette = GetDlgItem(dialog, oracle::kPalette);
    windows.trackbar = GetDlgItem(dialog, oracle::kAlphatrack);
    windows.edit = GetDlgItem(dialog, oracle::kAlphaedit);
    return windows;
}

DialogWindows OpenMainDialog() {
    StartLibrariesOnce();
    HWND dialog = CreateDialogParamW(hInstance, MAKEINTRESOURCEW(oracle::kMainDialog), nullptr, MainDlgProc, 0);
    if (dialog == nullptr) return DialogWindows{};
    const DialogWindows windows = MainDialogWindows(dialog);
    // Paints at once if anything is due, before the queued messages are worked off.
    UpdateWindow(windows.dialog);
    PumpMessages();
    return windows;
}

void DestroyMainDialog(const DialogWindows& windows) {
    if (windows.dialog != nullptr) DestroyWindow(windows.dialog);
    PumpMessages();
}

bool CloseMainDialog(const DialogWindows& windows) {
    SendMessageW(windows.dialog, WM_CLOSE, 0, 0);
    // Must be read between the two calls: once destroyed, the window is never visible, and the
    // answer would be true whatever WM_CLOSE did.
    const bool hidden = !IsWindowVisible(windows.dialog);
    DestroyWindow(windows.dialog);
    PumpMessages();
    return hidden;
}

void PressCanvas(HWND canvas, POINT at, Delivery delivery) {
    Deliver(canvas, WM_LBUTTONDOWN, MK_LBUTTON, PointParam(at), delivery);
}

void MoveOnCanvas(HWND canvas, POINT at, Delivery delivery) {
    Deliver(canvas, WM_MOUSEMOVE, MK_LBUTTON, PointParam(at), delivery);
}

void ReleaseCanvas(HWND canvas, POINT at, Delivery delivery) {
    Deliver(canvas, WM_LBUTTONUP, 0, PointParam(at), delivery);
}

void Stroke(HWND canvas, const std::vector<POINT>& points, Delivery delivery) {
    // front and back need at least one point. A single point gives a press and a release with no
    // move between.
    if (points.empty()) return;
    PressCanvas(canvas, points.front(), delivery);
    for (std::size_t i = 1; i < points.size(); ++i) MoveOnCanvas(canvas, points[i], delivery);
    ReleaseCanvas(canvas, points.back(), delivery);
}

bool PutCursorAt(HWND window, POINT client) {
    POINT target = client;
    ClientToScreen(window, &target);
    // SetCursorPos is held back by a confining rectangle, so its effect is checked by reading the
    // position back, and both are repeated until they agree or the time runs out.
    return static_cast<bool>(WaitUntil("the cursor at a point of the window", 1000, [&] {
        SetCursorPos(target.x, target.y);
        POINT now{};
        GetCursorPos(&now);
        return now.x == target.x && now.y == target.y;
    }));
}

POINT SwatchCentre(int column, int row) {
    return POINT{column * oracle::kCellSize + oracle::kCellSize / 2, row * oracle::kCellSize + oracle::kCellSize / 2};
}

bool PickAt(HWND palette, POINT client, Delivery delivery) {
    if (!PutCursorAt(palette, client)) return false;
    const LONG last = oracle::kSwatchColumns * oracle::kCellSize - 1;
    // One extent serves both axes, so the table is taken as square. A client x of 0 is mirrored to
    // last, and last to 0.
    const POINT elsewhere{last - client.x, last - client.y};
    // When posted, the press is handled later, and the cursor must stay where it is until then.
    Deliver(palette, WM_LBUTTONDOWN, MK_LBUTTON, PointParam(elsewhere), delivery);
    Deliver(palette, WM_LBUTTONUP, 0, PointParam(elsewhere), delivery);
    return true;
}

bool PickSwatch(HWND palette, int column, int row, Delivery delivery) {
    return PickAt(palette, SwatchCentre(column, row), delivery);
}

void ClickButton(HWND dialog, int id, Delivery delivery) {
    Deliver(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)),
            delivery);
}

ColourWord ColourSlotOf(const DialogWindows& windows) {
    return static_cast<ColourWord>(GetWindowLongW(windows.canvas, 0));
}

int SliderPositionOf(const DialogWindows& windows) {
    return static_cast<int>(SendMessageW(windows.trackbar, TBM_GETPOS, 0, 0));
}

std::wstring AlphaFieldOf(const DialogWindows& windows) {
    // WM_GETTEXT itself: GetWindowTextW does not ask another process's window.
    wchar_t text[512] = {};
    // The 512 includes the closing null, so longer text is cut to 511 characters; the zeroed
    // buffer gives an empty string if nothing is written.
    SendMessageW(windows.edit, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text));
    return text;
}

// The pointer means something only in the process that owns the bitmap, so ExpectPresetAndStroke
// reads another program's canvas through CanvasWords.
GpBitmap* BitmapOf(HWND control) { return reinterpret_cast<GpBitmap*>(GetWindowLongPtrW(control, GWLP_USERDATA)); }

SIZE ClientSize(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    // A client rectangle starts at 0, 0, so right and bottom are its width and height.
    return SIZE{client.right, client.bottom};
}

bool CopyBitmapPixels(GpBitmap* bitmap, Pixels* pixels) {
    *pixels = Pixels{};
    BitmapData data;
    if (!LockWholeBitmap(bitmap, kLockRead, &data)) return false;
    pixels->width = static_cast<int>(data.Width);
    pixels->height = static_cast<int>(data.Height);
    // Widened before multiplying, so that the product is not computed in int.
    pixels->words.resize(static_cast<size_t>(pixels->width) * pixels->height);
    for (int y = 0; y < pixels->height; ++y) {
        const ColourWord* row = reinterpret_cast<const ColourWord*>(
            static_cast<const unsigned char*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride);
        for (int x = 0; x < pixels->width; ++x) pixels->at(x, y) = row[x];
    }
    // The rows belong to the lock, so the words are copied out before it is released.
    UnlockBitmap(bitmap, &data);
    return true;
}

void PressOk(HWND box) { PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }

std::vector<std::wstring> CloseDialogBoxesOfThread(DWORD threadId, HWND keep) {
    std::vector<std::wstring> captions;
    for (HWND box : DialogBoxesOfThread(threadId, keep)) {
        // The caption is read before OK is posted, since the box may be gone soon after. The boxes
        // may still be open when this function returns.
        captions.push_back(CaptionOf(box));
        PressOk(box);
    }
    return captions;
}
