// The palette inside the real dialog: its 12 x 12 swatch bitmap, and picks made
// with the cursor placed on the session's screen before the press arrives.
#include <gtest/gtest.h>

#include "tests/oracle/facts.h"
#include "tests/support/dialog_checks.h"
#include "tests/win32/support/message_log.h"

namespace {

using oracle::AlphaFromPosition;
using oracle::WithAlpha;

ColourWord Swatch(int column, int row) { return oracle::kSwatchWords[row][column]; }

class PaletteTest : public MainDialogTest {
protected:
    void SetUp() override {
        MainDialogTest::SetUp();
        if (HasFatalFailure()) return;
        const SIZE client = ClientSize(palette);
        width = client.cx;
        height = client.cy;
    }

    // Puts the cursor on a palette client point (which may lie outside the
    // control) and presses; the messages carry a point elsewhere on purpose.
    void pickAt(int x, int y) { ASSERT_TRUE(PickAt(palette, POINT{x, y})) << "the cursor did not go where it was put"; }
    void setSlider(int position) { SendMessageW(trackbar, TBM_SETPOS, TRUE, position); }

    int width = 0;
    int height = 0;
};

TEST_F(PaletteTest, BitmapHoldsTheSwatchTableExactly) {
    const Pixels pixels = ReadBitmapPixels(paletteBitmap());
    ASSERT_EQ(pixels.width, oracle::kSwatchColumns);
    ASSERT_EQ(pixels.height, oracle::kSwatchRows);
    for (int y = 0; y < oracle::kSwatchRows; ++y) {
        for (int x = 0; x < oracle::kSwatchColumns; ++x) {
            EXPECT_SEEN(expect::Word(Swatch(x, y)), expect::Word(pixels.at(x, y)), "the palette bitmap's swatch", expect::At(x, y));
        }
    }
}

TEST_F(PaletteTest, PickStoresTheSwatchUnderTheCursorWithTheSliderAlpha) {
    ASSERT_EQ(width, oracle::kPaletteWindowPixels);
    ASSERT_EQ(height, oracle::kPaletteWindowPixels);
    const struct {
        int position, x, y;
        int column, row;  // the cell of 16 x 16 pixels under (x, y)
    } picks[] = {
        {64, 40, 20, 2, 1},   {0, 0, 0, 0, 0},       {0, 15, 15, 0, 0},     {0, 16, 16, 1, 1},
        {128, 191, 0, 11, 0}, {0, 191, 176, 11, 11}, {0, 191, 191, 11, 11}, {0, 100, 191, 6, 11},
        {255, 100, 100, 6, 6}, {1, 95, 95, 5, 5},    {200, 0, 176, 0, 11},  {200, 0, 191, 0, 11},
    };
    for (const auto& p : picks) {
        SCOPED_TRACE(testing::Message() << "slider " << p.position << " at " << p.x << "," << p.y << ", cell "
                                        << p.column << "," << p.row);
        setSlot(0x12345678u);
        setSlider(p.position);
        ASSERT_NO_FATAL_FAILURE(pickAt(p.x, p.y));
        EXPECT_SEEN(expect::Word(WithAlpha(Swatch(p.column, p.row), AlphaFromPosition(p.position))), expect::Word(slot()),
                    "the colour slot after the pick");
    }
}

// Left or right of the table the column has no swatch: black under the alpha.
// Above or below it there is no row to read: the slot stays as it was.
TEST_F(PaletteTest, PicksOutsideTheTable) {
    setSlider(64);
    const ColourWord black = WithAlpha(0, AlphaFromPosition(64));
    const ColourWord unchanged = 0x12345678u;
    const struct {
        int x, y;
        ColourWord slot;
    } picks[] = {
        {192, 20, black},     {200, 100, black},     {-1, 20, black},        {-40, 100, black},
        {40, -1, unchanged},  {40, -30, unchanged},  {40, 192, unchanged},   {40, height + 20, unchanged},
    };
    for (const auto& p : picks) {
        SCOPED_TRACE(testing::Message() << "cursor at " << p.x << "," << p.y);
        setSlot(unchanged);
        ASSERT_NO_FATAL_FAILURE(pickAt(p.x, p.y));
        EXPECT_SEEN(expect::Word(p.slot), expect::Word(slot()), "the colour slot after the pick");
    }
}

TEST_F(PaletteTest, PickChangesNothingButTheSlot) {
    setSlider(64);
    SetDlgItemInt(dialog, oracle::kAlphaedit, 77, TRUE);
    const Pixels paletteBefore = ReadBitmapPixels(paletteBitmap());
    const Pixels canvasBefore = ReadBitmapPixels(canvasBitmap());
    ASSERT_NO_FATAL_FAILURE(pickAt(40, 20));
    ASSERT_NO_FATAL_FAILURE(pickAt(150, 150));
    PumpMessages();
    EXPECT_SEEN(expect::Word(WithAlpha(Swatch(9, 9), AlphaFromPosition(64))), expect::Word(slot()),
                "the colour slot after the second pick, cell (9, 9)");
    EXPECT_EQ(sliderPosition(), 64);
    EXPECT_EQ(fieldText(), L"77");
    const Pixels paletteAfter = ReadBitmapPixels(paletteBitmap());
    expect::ExpectPixels(paletteBefore, paletteAfter, "the palette bitmap after two picks");
    const Pixels canvasAfter = ReadBitmapPixels(canvasBitmap());
    expect::ExpectPixels(canvasBefore, canvasAfter, "the canvas bitmap after two picks");
}

// A pick reads the slider's position by message and writes the slot, inside
// the press; it repaints neither the palette nor the canvas, moves no slider,
// writes no field and tells the dialog nothing, also once the queue is served.
TEST_F(PaletteTest, PickAsksTheSliderAndRepaintsNothing) {
    const struct {
        int position, x, y;
        ColourWord slot;
    } picks[] = {{64, 40, 20, 0xBF800000u}, {0, 191, 191, 0xFF9090FFu}, {100, 200, 20, 0x9B000000u}};
    for (const auto& p : picks) {
        SCOPED_TRACE(testing::Message() << "slider " << p.position << " at " << p.x << "," << p.y);
        setSlot(0x12345678u);
        setSlider(p.position);
        PumpMessages();
        MessageLog log;
        log.watch(palette, "palette", {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_PAINT, WM_ERASEBKGND, WM_NCPAINT});
        log.watch(canvas, "canvas", {WM_PAINT, WM_ERASEBKGND, WM_NCPAINT});
        log.watch(trackbar, "slider", {TBM_GETPOS, TBM_SETPOS, WM_PAINT});
        log.watch(item(oracle::kAlphaedit), "field", {WM_SETTEXT, WM_PAINT});
        log.watch(dialog, "dialog", {WM_COMMAND, WM_VSCROLL, WM_NOTIFY});
        log.stateAfter([this](HWND window, UINT) { return window == palette ? "slot " + expect::Hex(slot()) : std::string(); });
        ASSERT_NO_FATAL_FAILURE(pickAt(p.x, p.y));
        PumpMessages();
        const std::vector<Expect> expected = {
            Expect("palette", WM_LBUTTONDOWN).depth(0).after("slot " + expect::Hex(p.slot)),
            Expect("slider", TBM_GETPOS).depth(1),
            Expect("palette", WM_LBUTTONUP).depth(0),
        };
        EXPECT_TRUE(log.is(expected));
    }
}

}  // namespace
