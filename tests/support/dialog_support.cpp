/*
 * Runs the program's main dialog modelessly on the calling thread, so a test gets control back and
 * must pump messages itself for queued work to happen. Opening starts the libraries if needed,
 * creates the dialog, looks up its controls and pumps until the queue is empty. The other helpers
 * find and close stray dialog boxes, place the cursor and copy pixels out of a control's bitmap.
 * The library state is two plain flags without a lock, so starting and ending belong on one
 * thread.
 */
#include "tests/support/dialog_support.h"

#include "app/main_dialog.h"
#include "app/startup.h"
#include "platform/bitmaps.h"
#include "tests/oracle/facts.h"

namespace {
// Kept apart from the result, so that a failed start is remembered and not repeated, and
// EndLibraries still passes that result to EndLintrove.
bool librariesStarted = false;
bool gdiplusStarted = false;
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
    librariesStarted = false;
    EndLintrove(gdiplusStarted);
}

void PumpMessages() {
    MSG message;
    // The null window takes messages for every window of this thread. A WM_QUIT is removed like
    // the others and does not end the loop.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void PumpMessagesFor(DWORD milliseconds) {
    const DWORD start = GetTickCount();
    for (;;) {
        PumpMessages();
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // gives 32 ms. The test below then keeps the remaining wait from going below zero.
        const DWORD spent = GetTickCount() - start;
        if (spent >= milliseconds) return;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds - spent, QS_ALLINPUT);
    }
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
    // Returns before any further call can overwrite the last error.
    if (dialog == nullptr) return DialogWindows{};
    const DialogWindows windows = MainDialogWindows(dialog);
    // Paints the dialog window directly if it has an invalid region; its controls get their paints
    // from the pump that follows.
    UpdateWindow(windows.dialog);
    PumpMessages();
    return windows;
}

void DestroyMainDialog(const DialogWindows& windows) {
    if (windows.dialog != nullptr) DestroyWindow(windows.dialog);
    PumpMessages();
}

namespace {

struct BoxSearch {
    HWND keep;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectBox(HWND window, LPARAM parameter) {
    BoxSearch* search = reinterpret_cast<BoxSearch*>(parameter);
    // A longer class name is cut to 15 characters, which still cannot equal the six of "#32770".
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    if (window != search->keep && IsWindowVisible(window) && lstrcmpW(className, L"#32770") == 0) {
        search->found.push_back(window);
    }
    return TRUE;
}

}  // namespace

std::vector<HWND> DialogBoxesOfThread(DWORD threadId, HWND keep) {
    BoxSearch search{keep, {}};
    EnumThreadWindows(threadId, CollectBox, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::wstring CaptionOf(HWND window) {
    wchar_t caption[128] = {};
    GetWindowTextW(window, caption, 128);
    return caption;
}

// The boxes are collected before any is closed, and each caption is read while its box still
// exists. The commands are posted, not sent, so this returns without waiting for the boxes to go.
std::vector<std::wstring> CloseDialogBoxesOfThread(DWORD threadId, HWND keep) {
    std::vector<std::wstring> captions;
    for (HWND box : DialogBoxesOfThread(threadId, keep)) {
        captions.push_back(CaptionOf(box));
        // A message box ends on the command of any of its buttons.
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }
    return captions;
}

// Half a cell past the cell's corner: column 3, row 1 gives (56, 24).
POINT SwatchCentre(int column, int row) { return POINT{column * 16 + 8, row * 16 + 8}; }

bool PutCursorOnSwatch(HWND palette, int column, int row) { return PutCursorAt(palette, SwatchCentre(column, row)); }

bool PutCursorAt(HWND window, POINT client) {
    POINT target = client;
    ClientToScreen(window, &target);
    // Under Wine, a pointer event that another process (a program just
    // started, its window appearing under the pointer) reports can land right
    // after the move and put the cursor back where X had it: move it again
    // until it is there, for up to a second.
    for (int attempt = 0; attempt < 50; ++attempt) {
        SetCursorPos(target.x, target.y);
        // The position is read back, since only that shows whether the move lasted; 50 tries 20 ms
        // apart make up the second.
        POINT now{};
        GetCursorPos(&now);
        if (now.x == target.x && now.y == target.y) return true;
        Sleep(20);
    }
    return false;
}

// The value is an address in the control's own process, so it can be used only for a dialog of
// this process.
GpBitmap* BitmapOf(HWND control) { return reinterpret_cast<GpBitmap*>(GetWindowLongPtrW(control, GWLP_USERDATA)); }

SIZE ClientSize(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    // A client rectangle starts at (0, 0), so its right and bottom are the width and height.
    return SIZE{client.right, client.bottom};
}

bool CopyBitmapPixels(GpBitmap* bitmap, Pixels* pixels) {
    *pixels = Pixels{};
    BitmapData data;
    if (!LockWholeBitmap(bitmap, kLockRead, &data)) return false;
    pixels->width = static_cast<int>(data.Width);
    pixels->height = static_cast<int>(data.Height);
    pixels->words.resize(static_cast<size_t>(pixels->width) * pixels->height);
    for (int y = 0; y < pixels->height; ++y) {
        // Rows are found by byte offset, because a stride may include padding or be negative; the
        // copy itself is packed, width words to a row.
        const ColourWord* row = reinterpret_cast<const ColourWord*>(
            static_cast<const unsigned char*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride);
        for (int x = 0; x < pixels->width; ++x) pixels->at(x, y) = row[x];
    }
    UnlockBitmap(bitmap, &data);
    return true;
}

std::wstring WindowsPathOf(const std::string& path) {
    std::wstring result;
    if (!path.empty() && path[0] == '/') result = L"Z:";
    // Through unsigned char, a byte such as 0xE9 becomes 0x00E9 and is not sign-extended to
    // 0xFFE9. "/tmp/a" gives "Z:\tmp\a".
    for (char c : path) result += c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c));
    return result;
}
