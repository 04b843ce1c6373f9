// The dialog driver's side for GoogleTest (tests/win32, tests/robust): a
// fixture with the real main dialog made fresh for each test, and the
// support's checks, each judged through expect.h at its caller's line.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/expect.h"
#include "tests/support/program_process.h"

// The pixels of a bitmap, copied out through a whole read lock; a lock that
// fails is a failure at the caller's line, and the pixels are then empty.
Pixels ReadBitmapPixels(GpBitmap* bitmap, expect::Caller caller = expect::Caller());

// Overwrites every pixel of the bitmap with the given words (sizes must agree).
void WriteBitmapPixels(GpBitmap* bitmap, const Pixels& pixels, expect::Caller caller = expect::Caller());

// Creates the real IDD_MAIN dialog, modeless, before each test and destroys it
// after; the classes and libraries are started on first use.
class MainDialogTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    HWND item(int id) const { return GetDlgItem(dialog, id); }
    ColourWord slot() const { return ColourSlotOf(windows); }
    // Writes the colour slot, as the main dialog and the palette do.
    void setSlot(ColourWord colour) const;
    int sliderPosition() const { return SliderPositionOf(windows); }
    std::wstring fieldText() const { return AlphaFieldOf(windows); }
    GpBitmap* canvasBitmap() const { return BitmapOf(canvas); }
    GpBitmap* paletteBitmap() const { return BitmapOf(palette); }

    DialogWindows windows;
    HWND dialog = nullptr;
    HWND canvas = nullptr;
    HWND trackbar = nullptr;
    HWND palette = nullptr;
};

// After a storm: a stroke writes exactly its pixels, a pick sets the colour
// slot, a preset sets the alpha.
void ExpectDialogStillWorks(const DialogWindows& windows, expect::Caller caller = expect::Caller());

// What a stroke is to leave in the canvas bitmap of another process.
enum class StrokeShows {
    Drawn,     // every pixel of the stroke holds the colour slot, and some changed
    Nothing,   // the bitmap is there and no pixel of the stroke changed
    NoBitmap,  // the canvas has no bitmap to read
};

// Posts the "25%" preset (alpha 63 in the colour slot), then a press, a move,
// a move to a point past the canvas's far corner and a release, waits until
// all of it has been handled, and reads every pixel of the two segments back
// from the canvas bitmap.
void ExpectPresetAndStroke(ProgramProcess& program, StrokeShows expected, expect::Caller caller = expect::Caller());
