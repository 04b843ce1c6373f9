// Random messages with random parameters for the dialog's windows: the
// mouse at any 16-bit point, presses and releases in any order, scrolls,
// commands, notifications, erases and paints, slider moves and cursor jumps.
// Seeded: the same seed gives the same sequence.
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "tests/robust/dialog_harness.h"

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
    kStormKinds
};

struct StormCounts {
    long long byKind[kStormKinds] = {};
    long long sent = 0;
    long long posted = 0;
    long long Total() const;
    void Add(const StormCounts& other);
    std::string Describe() const;
};

// How the messages reach the windows.
enum class StormDelivery {
    // This process owns the windows: messages are sent (some posted), WM_NOTIFY
    // carries a header of the storm's own, erases carry the window's DC.
    InProcess,
    // Another process owns them: everything is posted, and nothing whose
    // parameter is a pointer or a handle of this process goes.
    Posted,
};

class MessageStorm {
public:
    MessageStorm(const DialogWindows& windows, std::uint32_t seed, StormDelivery delivery);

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
    void CursorJump();

    DialogWindows windows_;
    StormDelivery delivery_;
    std::mt19937 random_;
    SIZE canvasSize_;
    SIZE paletteSize_;
    NMHDR header_{};
    StormCounts counts_;
};
