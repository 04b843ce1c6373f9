// The canvas inside the real dialog: strokes driven by mouse messages, read
// back from the bitmap's pixels through a lock, and its erase, paint and
// cursor confinement.
#include <gtest/gtest.h>

#include <string>

#include "tests/oracle/line_model.h"
#include "tests/support/dialog_checks.h"
#include "tests/win32/support/message_log.h"

namespace {

std::string Describe(const RECT& r) {
    return "{" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
           std::to_string(r.bottom) + "}";
}

class CanvasTest : public MainDialogTest {
protected:
    void SetUp() override {
        MainDialogTest::SetUp();
        if (HasFatalFailure()) return;
        const SIZE client = ClientSize(canvas);
        width = client.cx;
        height = client.cy;
        ASSERT_GT(width, 64);
        ASSERT_GT(height, 64);
    }

    void press(int x, int y) { PressCanvas(canvas, POINT{x, y}); }
    void move(int x, int y) { MoveOnCanvas(canvas, POINT{x, y}); }
    void release(int x, int y) { ReleaseCanvas(canvas, POINT{x, y}); }

    // An all-transparent picture of the canvas's size, to draw the expected strokes on.
    Pixels blank() const {
        Pixels pixels;
        pixels.width = width;
        pixels.height = height;
        pixels.words.assign(static_cast<size_t>(width) * height, 0u);
        return pixels;
    }
    // The line as the oracle's closed form has it, not as the
    // program's rasteriser draws it.
    static void line(Pixels& p, int x0, int y0, int x1, int y1, ColourWord colour) {
        for (const line_model::Point& q : line_model::LinePixels(p.width, p.height, x0, y0, x1, y1)) {
            p.at(q.x, q.y) = colour;
        }
    }
    void expectCanvas(const Pixels& expected, expect::Caller caller = expect::Caller()) {
        expect::ExpectPixels(expected, ReadBitmapPixels(canvasBitmap(), caller), "the canvas bitmap", caller);
    }

    // What the canvas shows at a client point, read from its window's own DC.
    COLORREF shown(int x, int y) {
        HDC dc = GetDC(canvas);
        const COLORREF colour = GetPixel(dc, x, y);
        ReleaseDC(canvas, dc);
        return colour;
    }
    void paintBlack() {
        HDC dc = GetDC(canvas);
        RECT all = {0, 0, width, height};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        GdiFlush();
        ReleaseDC(canvas, dc);
    }
    void repaint() {
        InvalidateRect(canvas, nullptr, TRUE);
        UpdateWindow(canvas);
        GdiFlush();
    }

    int width = 0;
    int height = 0;
};

TEST_F(CanvasTest, BitmapHasTheClientSizeAndStartsTransparent) {
    const Pixels pixels = ReadBitmapPixels(canvasBitmap());
    EXPECT_EQ(pixels.width, width);
    EXPECT_EQ(pixels.height, height);
    for (ColourWord word : pixels.words) ASSERT_EQ(word, 0u);
}

TEST_F(CanvasTest, PressAndReleaseWriteExactlyThePressPointInTheSlotColour) {
    Pixels expected = blank();
    const struct {
        int x, y;
        ColourWord colour;
    } presses[] = {
        {17, 23, 0x80123456u}, {0, 0, 0xFF000000u}, {width - 1, height - 1, 0x01FEDCBAu},
        {width - 1, 0, 0x00FFFFFFu}, {0, height - 1, 0xFFFFFFFFu}, {17, 23, 0x7F336699u},
    };
    for (const auto& p : presses) {
        setSlot(p.colour);
        press(p.x, p.y);
        release(p.x, p.y);
        PumpMessages();
        expected.at(p.x, p.y) = p.colour;
    }
    expectCanvas(expected);
}

TEST_F(CanvasTest, MovesDrawLinesFromTheLastPoint) {
    const ColourWord colour = 0xC0204080u;
    setSlot(colour);
    const int path[][2] = {{10, 10}, {50, 20}, {30, 70}, {30, 70}, {5, 5}, {6, 60}, {width - 1, 2}};
    Pixels expected = blank();
    press(path[0][0], path[0][1]);
    expected.at(path[0][0], path[0][1]) = colour;
    for (size_t i = 1; i < sizeof path / sizeof path[0]; ++i) {
        move(path[i][0], path[i][1]);
        line(expected, path[i - 1][0], path[i - 1][1], path[i][0], path[i][1], colour);
    }
    release(path[6][0], path[6][1]);
    PumpMessages();
    expectCanvas(expected);
}

TEST_F(CanvasTest, ColourIsReadAtEveryPressAndMove) {
    const ColourWord first = 0xFF0000FFu, second = 0x40FF0000u, third = 0x00000000u;
    Pixels expected = blank();
    setSlot(first);
    press(10, 10);
    move(20, 10);
    line(expected, 10, 10, 20, 10, first);
    setSlot(second);
    move(20, 20);  // its first pixel, (20, 10), is shared and takes the newer colour
    line(expected, 20, 10, 20, 20, second);
    setSlot(third);
    move(30, 20);
    line(expected, 20, 20, 30, 20, third);
    release(30, 20);
    PumpMessages();
    expectCanvas(expected);
    EXPECT_SEEN(expect::Word(second), expect::Word(ReadBitmapPixels(canvasBitmap()).at(20, 10)),
                "the canvas pixel where the second colour's segment began", expect::At(20, 10));
}

TEST_F(CanvasTest, MovesWithoutAStrokeWriteNothing) {
    move(10, 10);
    move(40, 40);
    press(5, 5);
    release(5, 5);
    move(60, 60);
    move(70, 10);
    PumpMessages();
    Pixels expected = blank();
    expected.at(5, 5) = 0xFF000000u;
    expectCanvas(expected);
}

// A move's point is two zero-extended 16-bit words, and the last point is kept
// as received: a move to 0xFFFF runs to the right edge, not the left.
TEST_F(CanvasTest, PointsAreUnsignedAndTheLastPointIsKeptUnclamped) {
    const ColourWord colour = 0xFF00FF00u;
    setSlot(colour);
    Pixels expected = blank();
    press(10, 20);
    expected.at(10, 20) = colour;
    const int path[][2] = {{10, 20}, {0xFFFF, 20}, {30, 40}, {width + 100, height + 50}, {40, 30}, {40, 0xFFFF}, {50, 5}};
    for (size_t i = 1; i < sizeof path / sizeof path[0]; ++i) {
        move(path[i][0], path[i][1]);
        line(expected, path[i - 1][0], path[i - 1][1], path[i][0], path[i][1], colour);
    }
    release(50, 5);
    PumpMessages();
    expectCanvas(expected);
    EXPECT_SEEN(expect::Word(colour), expect::Word(ReadBitmapPixels(canvasBitmap()).at(width - 1, 20)),
                "the canvas pixel on the right edge after a move to x 0xFFFF", expect::At(width - 1, 20));
    EXPECT_EQ(ReadBitmapPixels(canvasBitmap()).at(0, 20), 0u);
}

TEST_F(CanvasTest, PressOutsideTheBitmapWritesNothing) {
    const int points[][2] = {{0xFFFF, 0xFFFF}, {width, 5}, {5, height}, {0, 0xFFFF}, {0xFFFF, 0}};
    setSlot(0xFF0000FFu);
    for (const auto& p : points) {
        PressCanvas(canvas, POINT{p[0], p[1]}, Delivery::Posted);
        ReleaseCanvas(canvas, POINT{p[0], p[1]}, Delivery::Posted);
        PumpMessages();
    }
    EXPECT_TRUE(IsWindow(canvas));
    expectCanvas(blank());
}

TEST_F(CanvasTest, EraseFillsWhiteOutsideAStrokeAndNothingDuringOne) {
    paintBlack();
    ASSERT_EQ(shown(20, 20), RGB(0, 0, 0));
    HDC dc = GetDC(canvas);
    EXPECT_EQ(SendMessageW(canvas, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), 0);
    GdiFlush();
    EXPECT_EQ(shown(20, 20), RGB(255, 255, 255));

    press(200, 200);
    paintBlack();
    EXPECT_EQ(SendMessageW(canvas, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), 0);
    GdiFlush();
    EXPECT_EQ(shown(20, 20), RGB(0, 0, 0)) << "erased during a stroke";

    release(200, 200);
    EXPECT_EQ(SendMessageW(canvas, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), 0);
    GdiFlush();
    EXPECT_EQ(shown(20, 20), RGB(255, 255, 255));
    ReleaseDC(canvas, dc);
}

TEST_F(CanvasTest, CursorIsConfinedToTheClientAreaDuringAStroke) {
    RECT free;
    GetClipCursor(&free);
    RECT window;
    GetWindowRect(canvas, &window);
    press(30, 30);
    RECT clip;
    GetClipCursor(&clip);
    EXPECT_EQ(clip.left, window.left + 1);
    EXPECT_EQ(clip.top, window.top + 1);
    EXPECT_EQ(clip.right, window.right - 1);
    EXPECT_EQ(clip.bottom, window.bottom - 1);
    // Inside the one-pixel edge that is the client area.
    POINT origin = {0, 0};
    ClientToScreen(canvas, &origin);
    EXPECT_EQ(clip.left, origin.x);
    EXPECT_EQ(clip.top, origin.y);
    EXPECT_EQ(clip.right - clip.left, width);
    EXPECT_EQ(clip.bottom - clip.top, height);

    // A move keeps the confinement of the press.
    const RECT pressed = clip;
    move(40, 40);
    GetClipCursor(&clip);
    EXPECT_TRUE(EqualRect(&clip, &pressed)) << "after a move the cursor is confined to " << Describe(clip)
                                            << ", expected " << Describe(pressed);

    release(40, 40);
    GetClipCursor(&clip);
    EXPECT_TRUE(EqualRect(&clip, &free)) << "after the release the cursor is confined to " << Describe(clip)
                                         << ", expected " << Describe(free);
}

RECT VirtualScreen() {
    const int left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    return RECT{left, top, left + GetSystemMetrics(SM_CXVIRTUALSCREEN), top + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

// The confinement is the desktop's and outlives the window that made it: a
// dialog that ends with the button still down (Alt+F4 mid-stroke, a WM_CLOSE
// from outside) must not leave the cursor caught. Without a stroke in
// progress a confinement is someone else's, and ending the dialog keeps it.
// The dialog ends here as a modal one's end ends it, by DestroyWindow. The
// EndDialog before that is left out: under Wine, hiding the dialog, or
// destroying it once hidden, may free any confinement by itself, whatever the
// program does, and then neither case could fail.
TEST(CanvasEnding, MidStrokeFreesTheCursorOtherwiseLeavesSomeoneElsesConfinement) {
    ASSERT_TRUE(StartLibrariesOnce());
    const RECT screen = VirtualScreen();
    const RECT someoneElses = {screen.left + 20, screen.top + 30, screen.left + 220, screen.top + 180};
    const struct {
        const char* name;
        bool midStroke;
    } cases[] = {{"ended mid-stroke", true}, {"ended after a whole stroke", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClipCursor(nullptr);
        const DialogWindows windows = OpenMainDialog();
        ASSERT_NE(windows.dialog, nullptr);
        POINT origin = {0, 0};
        ClientToScreen(windows.canvas, &origin);
        const SIZE client = ClientSize(windows.canvas);
        const RECT canvasClient = {origin.x, origin.y, origin.x + client.cx, origin.y + client.cy};

        PressCanvas(windows.canvas, POINT{30, 30});
        MoveOnCanvas(windows.canvas, POINT{40, 45});
        RECT clip;
        GetClipCursor(&clip);
        EXPECT_TRUE(EqualRect(&clip, &canvasClient))
            << "the press confined the cursor to " << Describe(clip) << ", expected " << Describe(canvasClient);
        if (!c.midStroke) {
            ReleaseCanvas(windows.canvas, POINT{40, 45});
            ClipCursor(&someoneElses);
            GetClipCursor(&clip);
            ASSERT_TRUE(EqualRect(&clip, &someoneElses))
                << "the cursor is confined to " << Describe(clip) << ", expected " << Describe(someoneElses);
        }
        DestroyMainDialog(windows);

        GetClipCursor(&clip);
        const RECT& expected = c.midStroke ? screen : someoneElses;
        EXPECT_TRUE(EqualRect(&clip, &expected))
            << "after the end the cursor is confined to " << Describe(clip) << ", expected " << Describe(expected);
    }
    ClipCursor(nullptr);
}

TEST_F(CanvasTest, FirstPaintIsWhite) {
    const int points[][2] = {{0, 0}, {width / 2, height / 2}, {width - 1, height - 1}, {5, height - 5}, {width - 5, 5}};
    for (const auto& p : points) {
        EXPECT_EQ(shown(p[0], p[1]), RGB(255, 255, 255)) << p[0] << "," << p[1];
    }
}

// A stroke's handlers request repaints and force none: the paint comes once
// the queue is served, one for everything handled before it, with its erase
// sent from inside it (and skipped during the stroke, shown by the pixels
// elsewhere).
TEST_F(CanvasTest, StrokeRequestsRepaintsThatComeOnceTheQueueIsServed) {
    // The pointer is put at the press point first, inside the rectangle that
    // the press confines it to: were it outside, the confinement would bring
    // it in, and the move that Wine then posts (whenever X reports it) would
    // draw and ask for one more repaint during the stroke. Moves are not
    // recorded.
    ASSERT_TRUE(PutCursorAt(canvas, POINT{30, 30}));
    PumpMessages();
    MessageLog log;
    log.watch(canvas, "canvas", {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_PAINT, WM_ERASEBKGND});
    const auto served = [] {
        return std::vector<Expect>{Expect("canvas", WM_PAINT).depth(0), Expect("canvas", WM_ERASEBKGND).depth(1)};
    };
    std::vector<Expect> expected;
    const auto append = [&expected](const std::vector<Expect>& more) {
        expected.insert(expected.end(), more.begin(), more.end());
    };
    press(30, 30);
    move(60, 40);
    move(90, 20);
    append({Expect("canvas", WM_LBUTTONDOWN).depth(0)});
    PumpMessages();
    append(served());
    move(100, 100);
    PumpMessages();
    append(served());
    release(100, 100);
    append({Expect("canvas", WM_LBUTTONUP).depth(0)});
    PumpMessages();
    append(served());
    // A release without a press only frees the cursor and asks for an erasing repaint.
    release(10, 10);
    append({Expect("canvas", WM_LBUTTONUP).depth(0)});
    PumpMessages();
    append(served());
    EXPECT_TRUE(log.is(expected));
}

// A half-transparent red block composited again at every repaint of a stroke
// gets redder each time; the erasing repaint after the release shows one blend.
TEST_F(CanvasTest, RepaintsDuringAStrokeDeepenPartlyTransparentPixels) {
    setSlot(0x80FF0000u);
    press(40, 40);
    for (int y = 40; y <= 52; ++y) {
        move(40, y);
        move(52, y);
    }
    std::vector<int> green;
    for (int i = 0; i < 4; ++i) {
        repaint();
        const COLORREF c = shown(46, 46);
        EXPECT_GE(GetRValue(c), 250);
        green.push_back(GetGValue(c));
    }
    for (size_t i = 1; i < green.size(); ++i) {
        EXPECT_LT(green[i], green[i - 1]) << "repaint " << i << " did not deepen the blend";
    }
    release(52, 52);
    PumpMessages();
    GdiFlush();
    const COLORREF settled = shown(46, 46);
    EXPECT_NEAR(GetGValue(settled), 127, 3);
    EXPECT_NEAR(GetBValue(settled), 127, 3);
    EXPECT_GE(GetRValue(settled), 250);
}

}  // namespace
