// What the in-process Win32 tests add to the shared dialog support: a fixture
// with the real main dialog made fresh for each test, and read-back of the
// program's state (colour slot, slider, field, bitmaps) that reports through gtest.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/dialog_support.h"
#include "tests/support/expect.h"
#include "tests/support/test_paths.h"

// The pixels of a bitmap, copied out through a whole read lock; a lock that
// fails is a test failure at the caller's line.
Pixels ReadBitmapPixels(GpBitmap* bitmap, expect::Caller caller = expect::Caller());

// Overwrites every pixel of the bitmap with the given words (sizes must agree).
void WriteBitmapPixels(GpBitmap* bitmap, const Pixels& pixels, expect::Caller caller = expect::Caller());

// The directory of this test executable, with a trailing backslash.
std::wstring ThisExecutableDirectory();

std::wstring WindowText(HWND window);

// Creates the real IDD_MAIN dialog, modeless, before each test and destroys it
// after; the classes and libraries are started on first use.
class MainDialogTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    HWND item(int id) const { return GetDlgItem(dialog, id); }
    ColourWord slot() const;
    void setSlot(ColourWord colour) const;
    int sliderPosition() const;
    std::wstring fieldText() const;
    GpBitmap* canvasBitmap() const { return BitmapOf(canvas); }
    GpBitmap* paletteBitmap() const { return BitmapOf(palette); }

    HWND dialog = nullptr;
    HWND canvas = nullptr;
    HWND trackbar = nullptr;
    HWND palette = nullptr;
};
