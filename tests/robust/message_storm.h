// Random messages with random parameters for the dialog's windows: the
// mouse at any 16-bit point, presses and releases in any order, scrolls,
// commands, notifications, erases and paints, slider moves and cursor jumps,
// and the system messages that carry a pointer, with a null one, to each of
// the dialog, the canvas and the palette. Seeded: the same seed gives the same
// sequence.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/support/dialog_driver.h"

enum StormKind {
    kCanvasMove,
    kCanvasPress,
    kCanvasRelease,
    kCanvasDoubleClick,
    kCanvasErase,
    kCanvasPaint,
    kPalettePress,
    kPaletteRelease,
    kPaletteMove,
    kPaletteErase,
    kPalettePaint,
    kDialogPreset,
    kDialogCommand,
    kDialogScroll,
    kDialogReleasedCapture,
    kDialogNotify,
    kSliderPosition,
    kSliderKey,
    kCursorJump,
    kInvalidate,
    kVersionBox,
    kNullNotify,
    kNullSetText,
    kNullMinMaxInfo,
    kNullWindowPosChanging,
    kNullCalcSize,
    kNullDrawItem,
    kNullMeasureItem,
    kNullHelp,
    kNullCopyData,
    kStormKinds
};

// "canvas moves", "null WM_NOTIFY", ...
const char* StormKindName(StormKind kind);

// How the messages of one kind went.
struct DeliveryCounts {
    long long sent = 0;         // SendMessageW in the window's thread, or SendMessageTimeoutW, that got its answer
    long long posted = 0;
    long long postRefused = 0;  // PostMessageW said no: a pointer message is never posted
    long long sendRefused = 0;  // SendMessageTimeoutW to another thread or process that got no answer:
                                // refused, or none within the time-out
    long long carried = 0;      // handed over by the carrier in the program's thread
    void Add(const DeliveryCounts& other);
};

struct StormCounts {
    long long byKind[kStormKinds] = {};  // messages, or other actions, of each kind
    DeliveryCounts delivery[kStormKinds];
    long long Total() const;
    DeliveryCounts Totals() const;
    void Add(const StormCounts& other);
    std::string Describe() const;
};

// How long a send to another thread or process waits for its answer.
const unsigned kStormSendTimeoutMs = 2000;

// The null-pointer kinds that this Wine loses when another thread of the same
// process sends them: each of those messages, with each wParam the storm gives
// it, and a plain message beside them, is sent at once from a thread of its
// own to a window of the calling thread, with the storm's time-out. Wine 8
// answers them all; Wine 10 loses all but WM_NOTIFY and WM_SETTEXT: the window
// procedure never gets them, and the sender waits out its time-out (an untimed
// SendMessageW would wait for ever). False when the plain message got no
// answer either: then the probe tells nothing.
bool NullPointerKindsLostAcrossThreads(std::vector<StormKind>* lost);

// How the messages reach the windows.
enum class StormDelivery {
    // This process owns the windows: messages are sent (some posted), WM_NOTIFY
    // carries a header of the storm's own, erases carry the window's DC. From
    // the windows' own thread a send calls the window procedure; from another
    // thread it waits for the answer for a time only, so that a message that
    // Wine loses on the way (see NullPointerKindsLostAcrossThreads) cannot
    // hang the storm: it is counted as refused.
    InProcess,
    // Another process owns them: everything is posted, and nothing whose
    // parameter is a pointer or a handle of this process goes. The null-pointer
    // messages that cannot be posted are sent with a time-out instead, and
    // where that fails too, handed over by the carrier (null_pointer_carrier.h)
    // when the storm has one.
    Posted,
};

class MessageStorm {
public:
    // carrier: from StartNullPointerCarrier in the program's thread, or none.
    MessageStorm(const DialogWindows& windows, std::uint32_t seed, StormDelivery delivery,
                 HWND carrier = nullptr);

    // One random message, or another random action (cursor jump,
    // invalidation). The "Check GDI+" command is never chosen here.
    void Next();
    const StormCounts& Counts() const { return counts_; }
    std::mt19937& Random() { return random_; }

private:
    std::uint16_t Coordinate(std::int32_t limit);
    LPARAM PointIn(SIZE size);
    void Deliver(HWND window, UINT message, WPARAM wParam, LPARAM lParam, StormKind kind, bool mayPost);
    void CanvasMessage();
    void PaletteMessage();
    void DialogMessage();
    void SliderMessage();
    void NullPointerMessage();
    void CursorJump();

    DialogWindows windows_;
    StormDelivery delivery_;
    HWND carrier_;
    std::mt19937 random_;
    SIZE canvasSize_;
    SIZE paletteSize_;
    NMHDR header_{};
    StormCounts counts_;
};
