// The palette inside the real dialog: its 12 x 12 swatch bitmap, and picks made
// with the cursor placed on the session's screen before the press arrives.
#include <gtest/gtest.h>

#include "palette/swatches.h"
#include "res/resource.h"
#include "tests/win32/support/message_log.h"
#include "tests/win32/support/test_support.h"

namespace {

class PaletteTest : public MainDialogTest {
protected:
    void SetUp() override {
        MainDialogTest::SetUp();
        if (HasFatalFailure()) return;
        RECT client;
        GetClientRect(palette, &client);
        width = client.right;
        height = client.bottom;
    }

    // Puts the cursor on a palette client point (which may lie outside the
    // control) and presses; the message carries a point elsewhere on purpose.
    void pickAt(int x, int y) {
        POINT screen = {x, y};
        ClientToScreen(palette, &screen);
        ASSERT_TRUE(SetCursorPos(screen.x, screen.y));
        POINT now;
        GetCursorPos(&now);
        ASSERT_EQ(now.x, screen.x) << "the cursor did not go where it was put";
        ASSERT_EQ(now.y, screen.y) << "the cursor did not go where it was put";
        SendMessageW(palette, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 100));
        SendMessageW(palette, WM_LBUTTONUP, 0, MAKELPARAM(100, 100));
    }
    void setSlider(int position) { SendMessageW(trackbar, TBM_SETPOS, TRUE, position); }

    int width = 0;
    int height = 0;
};

TEST_F(PaletteTest, BitmapHoldsTheSwatchTableExactly) {
    const Pixels pixels = ReadBitmapPixels(paletteBitmap());
    ASSERT_EQ(pixels.width, 12);
    ASSERT_EQ(pixels.height, 12);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) {
            EXPECT_EQ(Hex(pixels.at(x, y)), Hex(SwatchColour(x, y))) << x << "," << y;
        }
    }
    const struct {
        int x, y;
        ColourWord word;
    } known[] = {{0, 0, 0xFF000000u},  {11, 0, 0xFFFFFFFFu}, {10, 0, 0xFFD2D2D2u}, {10, 1, 0xFFF00000u},
                 {11, 1, 0xFFFF0000u}, {6, 6, 0xFFB800C0u},  {5, 5, 0xFF00AAC0u},  {11, 11, 0xFF9090FFu}};
    for (const auto& k : known) EXPECT_EQ(Hex(pixels.at(k.x, k.y)), Hex(k.word)) << k.x << "," << k.y;
}

TEST_F(PaletteTest, PickStoresTheSwatchUnderTheCursorWithTheSliderAlpha) {
    ASSERT_EQ(width, 192);
    ASSERT_EQ(height, 192);
    const struct {
        int position, x, y;
        ColourWord slot;
    } picks[] = {
        {64, 40, 20, 0xBF800000u},   // cell (2, 1)
        {0, 0, 0, 0xFF000000u},      {0, 15, 15, 0xFF000000u},  {0, 16, 16, 0xFF720000u},
        {128, 191, 0, 0x7FFFFFFFu},  // column 11
        {0, 191, 176, 0xFF9090FFu},  // cell (11, 11), as far as the bottom right pixel
        {0, 191, 191, 0xFF9090FFu},  {0, 100, 191, 0xFF9090B8u},
        {255, 100, 100, 0x00B800C0u}, {1, 95, 95, 0xFE00AAC0u}, {200, 0, 176, 0x37909064u},
        {200, 0, 191, 0x37909064u},
    };
    for (const auto& p : picks) {
        SCOPED_TRACE(testing::Message() << "slider " << p.position << " at " << p.x << "," << p.y);
        setSlot(0x12345678u);
        setSlider(p.position);
        ASSERT_NO_FATAL_FAILURE(pickAt(p.x, p.y));
        EXPECT_EQ(Hex(slot()), Hex(p.slot));
    }
}

// Left or right of the table the column has no swatch: black under the alpha.
// Above or below it there is no row to read: the slot stays as it was.
TEST_F(PaletteTest, PicksOutsideTheTable) {
    setSlider(64);
    const struct {
        int x, y;
        ColourWord slot;
    } picks[] = {
        {192, 20, 0xBF000000u}, {200, 100, 0xBF000000u}, {-1, 20, 0xBF000000u}, {-40, 100, 0xBF000000u},
        {40, -1, 0x12345678u},  {40, -30, 0x12345678u},  {40, 192, 0x12345678u}, {40, height + 20, 0x12345678u},
    };
    for (const auto& p : picks) {
        SCOPED_TRACE(testing::Message() << "cursor at " << p.x << "," << p.y);
        setSlot(0x12345678u);
        ASSERT_NO_FATAL_FAILURE(pickAt(p.x, p.y));
        EXPECT_EQ(Hex(slot()), Hex(p.slot));
    }
}

TEST_F(PaletteTest, PickChangesNothingButTheSlot) {
    setSlider(64);
    SetDlgItemInt(dialog, IDC_ALPHAEDIT, 77, TRUE);
    const Pixels paletteBefore = ReadBitmapPixels(paletteBitmap());
    const Pixels canvasBefore = ReadBitmapPixels(canvasBitmap());
    ASSERT_NO_FATAL_FAILURE(pickAt(40, 20));
    ASSERT_NO_FATAL_FAILURE(pickAt(150, 150));
    PumpMessages();
    EXPECT_EQ(Hex(slot()), Hex(0xBF90E290u));  // the second pick, cell (9, 9)
    EXPECT_EQ(sliderPosition(), 64);
    EXPECT_EQ(fieldText(), L"77");
    const Pixels paletteAfter = ReadBitmapPixels(paletteBitmap());
    EXPECT_TRUE(paletteAfter.words == paletteBefore.words) << DescribeDifferences(paletteBefore, paletteAfter);
    const Pixels canvasAfter = ReadBitmapPixels(canvasBitmap());
    EXPECT_TRUE(canvasAfter.words == canvasBefore.words) << DescribeDifferences(canvasBefore, canvasAfter);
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
        log.watch(item(IDC_ALPHAEDIT), "field", {WM_SETTEXT, WM_PAINT});
        log.watch(dialog, "dialog", {WM_COMMAND, WM_VSCROLL, WM_NOTIFY});
        log.stateAfter([this](HWND window, UINT) { return window == palette ? "slot " + Hex(slot()) : std::string(); });
        ASSERT_NO_FATAL_FAILURE(pickAt(p.x, p.y));
        PumpMessages();
        const std::vector<Expect> expected = {
            Expect("palette", WM_LBUTTONDOWN).depth(0).after("slot " + Hex(p.slot)),
            Expect("slider", TBM_GETPOS).depth(1),
            Expect("palette", WM_LBUTTONUP).depth(0),
        };
        EXPECT_TRUE(log.is(expected));
    }
}

}  // namespace
