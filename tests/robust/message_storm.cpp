#include "tests/robust/message_storm.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "tests/oracle/facts.h"
#include "tests/robust/null_pointer_carrier.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/wait.h"

namespace {

const char* const kKindNames[kStormKinds] = {
    "canvas moves",      "canvas presses",      "canvas releases",    "canvas double clicks",
    "canvas erases",     "canvas paints",       "palette presses",    "palette releases",
    "palette moves",     "palette erases",      "palette paints",     "preset commands",
    "other commands",    "dialog scrolls",      "released captures",  "other notifications",
    "slider positions",  "slider keys",         "cursor jumps",       "invalidations",
    "version boxes",     "null WM_NOTIFY",      "null WM_SETTEXT",    "null WM_GETMINMAXINFO",
    "null WM_WINDOWPOSCHANGING", "null WM_NCCALCSIZE", "null WM_DRAWITEM", "null WM_MEASUREITEM",
    "null WM_HELP",      "null WM_COPYDATA",
};

// The system messages whose lParam points at a structure or a text, each sent
// with lParam 0.
const struct {
    UINT message;
    StormKind kind;
} kNullPointerMessages[] = {
    {WM_NOTIFY, kNullNotify},
    {WM_SETTEXT, kNullSetText},
    {WM_GETMINMAXINFO, kNullMinMaxInfo},
    {WM_WINDOWPOSCHANGING, kNullWindowPosChanging},
    {WM_NCCALCSIZE, kNullCalcSize},
    {WM_DRAWITEM, kNullDrawItem},
    {WM_MEASUREITEM, kNullMeasureItem},
    {WM_HELP, kNullHelp},
    {WM_COPYDATA, kNullCopyData},
};
const WPARAM kControlIds[] = {0, oracle::kAlphatrack, oracle::kCanvas, oracle::kPalette};

const int kOtherIds[] = {IDOK, IDCANCEL, oracle::kCanvas, oracle::kAlphagroup, oracle::kAlphatrack, oracle::kAlphaedit,
                         oracle::kPalette, 0, 0xFFFF};
const int kPresetIds[] = {oracle::kOpq, oracle::k75pct, oracle::k50pct, oracle::k25pct, oracle::kTrns};
const std::uint16_t kExtremes[] = {0x7FFF, 0x8000, 0xFFFE, 0xFFFF};
const UINT kSliderKeys[] = {VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT, VK_PRIOR, VK_NEXT, VK_HOME, VK_END};
const UINT kNotifyCodes[] = {static_cast<UINT>(NM_CLICK), static_cast<UINT>(NM_RETURN),
                             static_cast<UINT>(NM_SETFOCUS), static_cast<UINT>(NM_KILLFOCUS),
                             static_cast<UINT>(NM_OUTOFMEMORY), 0};

template <typename T, std::size_t N>
T Pick(std::mt19937& random, const T (&choices)[N]) {
    return choices[random() % N];
}

// What the sender of a null-pointer message would put in its wParam: a
// control id, NCCALCSIZE's flag, or 0.
std::vector<WPARAM> NullPointerWParams(UINT message) {
    if (message == WM_NOTIFY || message == WM_DRAWITEM || message == WM_MEASUREITEM) {
        return std::vector<WPARAM>(std::begin(kControlIds), std::end(kControlIds));
    }
    if (message == WM_NCCALCSIZE) return {FALSE, TRUE};
    return {0};
}

// The probe of NullPointerKindsLostAcrossThreads: a window of the calling
// thread that notes the null-pointer messages it gets and answers them with 0,
// and one send to it from another thread.
const wchar_t kProbeClass[] = L"LintroveCrossThreadProbe";
const UINT kPlainMessage = WM_APP + 1;

struct CrossThreadSend {
    HWND window = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    StormKind kind = kStormKinds;  // kStormKinds for the plain message
    bool answered = false;         // written by the sending thread, read once it has ended
    bool arrived = false;          // written by the window's thread
};

std::vector<CrossThreadSend*>* probeSends = nullptr;  // the window's thread only

LRESULT CALLBACK ProbeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (probeSends != nullptr && lParam == 0) {
        bool ours = false;
        for (CrossThreadSend* send : *probeSends) {
            if (send->message == message && send->wParam == wParam) {
                send->arrived = true;
                ours = true;
            }
        }
        if (ours) return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

DWORD WINAPI SendFromOtherThread(void* parameter) {
    auto* send = static_cast<CrossThreadSend*>(parameter);
    DWORD_PTR result = 0;
    send->answered = SendMessageTimeoutW(send->window, send->message, send->wParam, 0, SMTO_ABORTIFHUNG,
                                         kStormSendTimeoutMs, &result) != 0;
    return 0;
}

}  // namespace

const char* StormKindName(StormKind kind) { return kKindNames[kind]; }

long long StormCounts::Total() const {
    long long total = 0;
    for (long long n : byKind) total += n;
    return total;
}

void DeliveryCounts::Add(const DeliveryCounts& other) {
    sent += other.sent;
    posted += other.posted;
    postRefused += other.postRefused;
    sendRefused += other.sendRefused;
    carried += other.carried;
}

DeliveryCounts StormCounts::Totals() const {
    DeliveryCounts totals;
    for (const DeliveryCounts& d : delivery) totals.Add(d);
    return totals;
}

void StormCounts::Add(const StormCounts& other) {
    for (int i = 0; i < kStormKinds; ++i) {
        byKind[i] += other.byKind[i];
        delivery[i].Add(other.delivery[i]);
    }
}

namespace {

void AppendRow(std::string& text, const char* name, long long count, const DeliveryCounts& d) {
    char line[160];
    std::snprintf(line, sizeof(line), "  %-27s %8lld %8lld %8lld %8lld %8lld %8lld\n", name, count, d.sent, d.posted,
                  d.postRefused, d.sendRefused, d.carried);
    text += line;
}

}  // namespace

// One row per kind: how many, then how they went. Actions that are not
// messages (cursor jumps, invalidations, version boxes) have only a count.
std::string StormCounts::Describe() const {
    char line[160];
    std::snprintf(line, sizeof(line), "  %-27s %8s %8s %8s %8s %8s %8s\n", "kind", "count", "sent", "posted",
                  "post no", "send no", "carried");
    std::string text = line;
    for (int i = 0; i < kStormKinds; ++i) {
        if (byKind[i] != 0) AppendRow(text, StormKindName(static_cast<StormKind>(i)), byKind[i], delivery[i]);
    }
    const DeliveryCounts totals = Totals();
    AppendRow(text, "messages", totals.sent + totals.posted + totals.carried, totals);
    return text;
}

bool NullPointerKindsLostAcrossThreads(std::vector<StormKind>* lost) {
    lost->clear();
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = ProbeProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kProbeClass;
    RegisterClassW(&windowClass);  // fails harmlessly when a probe before registered it
    const HWND window = CreateWindowExW(0, kProbeClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                        windowClass.hInstance, nullptr);
    if (window == nullptr) return false;

    std::vector<CrossThreadSend*> sends;
    for (const auto& chosen : kNullPointerMessages) {
        for (WPARAM wParam : NullPointerWParams(chosen.message)) {
            sends.push_back(new CrossThreadSend{window, chosen.message, wParam, chosen.kind});
        }
    }
    sends.push_back(new CrossThreadSend{window, kPlainMessage, 0, kStormKinds});
    probeSends = &sends;
    std::vector<HANDLE> threads;
    for (CrossThreadSend* send : sends) {
        const HANDLE thread = CreateThread(nullptr, 0, SendFromOtherThread, send, 0, nullptr);
        if (thread != nullptr) threads.push_back(thread);
    }
    const bool ended = threads.size() == sends.size() &&
                       WaitUntil("the probe's sends from other threads to end", 3 * kStormSendTimeoutMs, [&threads] {
                           return WaitForMultipleObjects(static_cast<DWORD>(threads.size()), threads.data(), TRUE,
                                                         0) == WAIT_OBJECT_0;
                       }, WhileWaiting::PumpMessages);
    probeSends = nullptr;
    DestroyWindow(window);
    for (HANDLE thread : threads) CloseHandle(thread);
    // A thread still waiting in its send would write into its record later:
    // then the records are left to it.
    if (!ended) return false;

    bool plainAnswered = false;
    for (CrossThreadSend* send : sends) {
        const bool delivered = send->answered && send->arrived;
        if (send->kind == kStormKinds) {
            plainAnswered = delivered;
        } else if (!delivered && std::find(lost->begin(), lost->end(), send->kind) == lost->end()) {
            lost->push_back(send->kind);
        }
        delete send;
    }
    return plainAnswered;
}

MessageStorm::MessageStorm(const DialogWindows& windows, std::uint32_t seed, StormDelivery delivery, HWND carrier)
    : windows_(windows),
      delivery_(delivery),
      carrier_(carrier),
      random_(seed),
      canvasSize_(ClientSize(windows.canvas)),
      paletteSize_(ClientSize(windows.palette)) {}

// Mostly inside the window, often on and just past its edges, and now and
// then anywhere in 16 bits, the extremes included.
std::uint16_t MessageStorm::Coordinate(std::int32_t limit) {
    const unsigned roll = random_() % 100;
    if (roll < 45) return static_cast<std::uint16_t>(random_() % static_cast<unsigned>(limit));
    if (roll < 60) return static_cast<std::uint16_t>(limit - 2 + static_cast<std::int32_t>(random_() % 5));
    if (roll < 70) return static_cast<std::uint16_t>(random_() % 3);
    if (roll < 85) return static_cast<std::uint16_t>(random_());
    return Pick(random_, kExtremes);
}

LPARAM MessageStorm::PointIn(SIZE size) {
    const std::uint16_t x = Coordinate(size.cx);
    const std::uint16_t y = Coordinate(size.cy);
    return static_cast<LPARAM>(static_cast<std::uint32_t>(x) | (static_cast<std::uint32_t>(y) << 16));
}

void MessageStorm::Deliver(HWND window, UINT message, WPARAM wParam, LPARAM lParam, StormKind kind,
                           bool mayPost) {
    ++counts_.byKind[kind];
    DeliveryCounts& counts = counts_.delivery[kind];
    if (delivery_ == StormDelivery::Posted || (mayPost && random_() % 10 == 0)) {
        if (PostMessageW(window, message, wParam, lParam)) {
            ++counts.posted;
            return;
        }
        ++counts.postRefused;  // a pointer message (ERROR_MESSAGE_SYNC_ONLY): it is sent instead
    }
    // From the window's own thread a send calls the window procedure, and
    // cannot wait for ever. (SendMessageTimeoutW would not do there: under
    // Wine 10 it never hands the null-pointer structure messages to the window
    // procedure, even in the window's own thread, and fails.)
    if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId()) {
        SendMessageW(window, message, wParam, lParam);
        ++counts.sent;
        return;
    }
    // From another thread, or another process, a message that gets no answer
    // in time is given up, and counted.
    DWORD_PTR result = 0;
    if (SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, kStormSendTimeoutMs, &result)) {
        ++counts.sent;
        return;
    }
    ++counts.sendRefused;
    if (delivery_ == StormDelivery::InProcess) return;
    // Wine copies a pointer message's structure in the sender, so a null one
    // fails here; the carrier sends it from the program's own thread.
    if (carrier_ != nullptr && lParam == 0 && CarryWithNullPointer(carrier_, window, message, wParam)) {
        ++counts.carried;
    }
}

void MessageStorm::CanvasMessage() {
    const HWND canvas = windows_.canvas;
    const WPARAM keys = random_() % 2 ? MK_LBUTTON : static_cast<WPARAM>(random_() & 0xFFFF);
    const unsigned roll = random_() % 1000;
    if (roll < 850) {
        Deliver(canvas, WM_MOUSEMOVE, keys, PointIn(canvasSize_), kCanvasMove, true);
    } else if (roll < 885) {
        Deliver(canvas, WM_LBUTTONDOWN, keys, PointIn(canvasSize_), kCanvasPress, true);
    } else if (roll < 920) {
        Deliver(canvas, WM_LBUTTONUP, keys, PointIn(canvasSize_), kCanvasRelease, true);
    } else if (roll < 930) {
        Deliver(canvas, WM_LBUTTONDBLCLK, keys, PointIn(canvasSize_), kCanvasDoubleClick, true);
    } else if (roll < 998) {
        if (delivery_ == StormDelivery::InProcess) {
            // The canvas's own DC (CS_OWNDC): valid as long as the window.
            Deliver(canvas, WM_ERASEBKGND, reinterpret_cast<WPARAM>(GetDC(canvas)), 0, kCanvasErase, true);
        } else {
            ++counts_.byKind[kInvalidate];
            InvalidateRect(canvas, nullptr, TRUE);
        }
    } else {
        Deliver(canvas, WM_PAINT, 0, 0, kCanvasPaint, false);
    }
}

void MessageStorm::PaletteMessage() {
    const HWND palette = windows_.palette;
    const unsigned roll = random_() % 1000;
    if (roll < 350) {
        if (random_() % 3 == 0) CursorJump();
        Deliver(palette, WM_LBUTTONDOWN, MK_LBUTTON, PointIn(paletteSize_), kPalettePress, true);
    } else if (roll < 450) {
        Deliver(palette, WM_LBUTTONUP, 0, PointIn(paletteSize_), kPaletteRelease, true);
    } else if (roll < 800) {
        Deliver(palette, WM_MOUSEMOVE, random_() & 0xFFFF, PointIn(paletteSize_), kPaletteMove, true);
    } else if (roll < 980) {
        if (delivery_ == StormDelivery::InProcess) {
            Deliver(palette, WM_ERASEBKGND, reinterpret_cast<WPARAM>(GetDC(palette)), 0, kPaletteErase, true);
        } else {
            ++counts_.byKind[kInvalidate];
            InvalidateRect(palette, nullptr, TRUE);
        }
    } else {
        Deliver(palette, WM_PAINT, 0, 0, kPalettePaint, false);
    }
}

void MessageStorm::DialogMessage() {
    const HWND dialog = windows_.dialog;
    const unsigned roll = random_() % 100;
    if (roll < 40) {
        const bool preset = random_() % 100 < 35;
        int id = preset ? Pick(random_, kPresetIds)
                        : (random_() % 3 == 0 ? Pick(random_, kOtherIds) : static_cast<int>(random_() & 0xFFFF));
        if (id == oracle::kCheckgdip) id = oracle::kAlphagroup;  // its message box has a storm of its own
        const WORD code = random_() % 2 ? BN_CLICKED : static_cast<WORD>(random_());
        LPARAM control = 0;
        if (delivery_ == StormDelivery::InProcess && random_() % 2) {
            control = reinterpret_cast<LPARAM>(GetDlgItem(dialog, id));
        }
        Deliver(dialog, WM_COMMAND, MAKEWPARAM(id, code), control, preset ? kDialogPreset : kDialogCommand, true);
    } else if (roll < 60) {
        const WPARAM request = MAKEWPARAM(random_() % 9, random_() & 0xFFFF);
        const LPARAM from = random_() % 2 ? reinterpret_cast<LPARAM>(windows_.trackbar) : 0;
        Deliver(dialog, WM_VSCROLL, request, from, kDialogScroll, true);
    } else if (roll < 80 && delivery_ == StormDelivery::InProcess) {
        // Only this process may hand the dialog a pointer: the header is the storm's.
        const unsigned codeRoll = random_() % 10;
        header_.code = codeRoll < 4 ? static_cast<UINT>(NM_RELEASEDCAPTURE)
                                    : (codeRoll < 6 ? Pick(random_, kNotifyCodes) : static_cast<UINT>(random_()));
        const HWND senders[] = {windows_.trackbar, windows_.canvas, windows_.edit, nullptr};
        header_.hwndFrom = Pick(random_, senders);
        header_.idFrom = random_() % 2 ? oracle::kAlphatrack : random_() & 0xFFFF;
        const StormKind kind = header_.code == static_cast<UINT>(NM_RELEASEDCAPTURE) ? kDialogReleasedCapture
                                                                                      : kDialogNotify;
        Deliver(dialog, WM_NOTIFY, header_.idFrom, reinterpret_cast<LPARAM>(&header_), kind, false);
    } else {
        SliderMessage();
    }
}

void MessageStorm::SliderMessage() {
    if (random_() % 2) {
        const LPARAM position = random_() % 4 == 0 ? static_cast<LPARAM>(static_cast<std::int32_t>(random_()))
                                                   : static_cast<LPARAM>(random_() % 300) - 20;
        Deliver(windows_.trackbar, TBM_SETPOS, random_() % 2, position, kSliderPosition, true);
    } else {
        // The slider answers a key with WM_VSCROLL to the dialog, as a person's key would.
        Deliver(windows_.trackbar, WM_KEYDOWN, Pick(random_, kSliderKeys), 1, kSliderKey, true);
    }
}

// Any of the three windows, any of the pointer messages, with lParam 0: the
// program must not read through it.
void MessageStorm::NullPointerMessage() {
    const HWND targets[] = {windows_.dialog, windows_.canvas, windows_.palette};
    const HWND window = Pick(random_, targets);
    const auto& chosen = Pick(random_, kNullPointerMessages);
    const std::vector<WPARAM> wParams = NullPointerWParams(chosen.message);
    const WPARAM wParam = wParams.size() == 1 ? wParams[0] : wParams[random_() % wParams.size()];
    Deliver(window, chosen.message, wParam, 0, chosen.kind, true);
}

// A jump near the palette, or anywhere on the screen: a pick reads the cursor
// where it is, which a stroke in progress may be confining to the canvas.
void MessageStorm::CursorJump() {
    ++counts_.byKind[kCursorJump];
    RECT palette{};
    GetWindowRect(windows_.palette, &palette);
    if (random_() % 2) {
        SetCursorPos(palette.left - 20 + static_cast<int>(random_() % (palette.right - palette.left + 40)),
                     palette.top - 20 + static_cast<int>(random_() % (palette.bottom - palette.top + 40)));
    } else {
        SetCursorPos(static_cast<int>(random_() % GetSystemMetrics(SM_CXSCREEN)),
                     static_cast<int>(random_() % GetSystemMetrics(SM_CYSCREEN)));
    }
}

void MessageStorm::Next() {
    const unsigned roll = random_() % 100;
    if (roll < 64) {
        CanvasMessage();
    } else if (roll < 66) {
        NullPointerMessage();
    } else if (roll < 88) {
        PaletteMessage();
    } else if (roll < 99) {
        DialogMessage();
    } else {
        CursorJump();
    }
}
