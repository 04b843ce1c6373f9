/*
 * Judges the main dialog against the oracle's facts and the line model, both in the test process
 * and in another one. In process, the fixture opens the dialog, and ExpectDialogStillWorks
 * compares copies of the whole bitmap from before and after a stroke. For another process the
 * messages are posted, so ExpectPresetAndStroke waits for them to be handled before it reads
 * results, and it fetches only the words on the stroke's own pixels. Both return early where a
 * later step would rest on one that failed.
 */
#include "tests/support/dialog_checks.h"

#include <utility>
#include <vector>

#include "canvas/colour_slot.h"
#include "palette/alpha_slider.h"
#include "platform/bitmaps.h"
#include "tests/oracle/facts.h"
#include "tests/oracle/line_model.h"

Pixels ReadBitmapPixels(GpBitmap* bitmap, expect::Caller caller) {
    Pixels pixels;
    if (!CopyBitmapPixels(bitmap, &pixels)) expect::Fail(caller, "the bitmap", "a read lock", "none");
    return pixels;
}

void WriteBitmapPixels(GpBitmap* bitmap, const Pixels& pixels, expect::Caller caller) {
    BitmapData data;
    if (!LockWholeBitmap(bitmap, kLockReadWrite, &data)) {
        expect::Fail(caller, "the bitmap", "a write lock", "none");
        // Nothing was locked, so this path must not reach UnlockBitmap.
        return;
    }
    // The loops below run to the size of pixels, not of the bitmap, so a mismatch could write
    // outside the locked rows. It only skips the writing: the unlock after this block still has to
    // run.
    if (expect::Judge(caller, expect::At(static_cast<int>(data.Width), static_cast<int>(data.Height)),
                      expect::At(pixels.width, pixels.height), "the size of the pixels written to the bitmap")) {
        for (int y = 0; y < pixels.height; ++y) {
            // Rows are Stride bytes apart, which may be more than the width needs and is negative
            // for a bottom-up bitmap, hence the signed offset from Scan0.
            ColourWord* row = reinterpret_cast<ColourWord*>(static_cast<unsigned char*>(data.Scan0) +
                                                            static_cast<ptrdiff_t>(y) * data.Stride);
            for (int x = 0; x < pixels.width; ++x) row[x] = pixels.at(x, y);
        }
    }
    UnlockBitmap(bitmap, &data);
}

void MainDialogTest::SetUp() {
    // A failed ASSERT leaves SetUp at once and GoogleTest skips the test body, but TearDown still
    // runs; DestroyMainDialog copes with the null handles it then finds.
    ASSERT_TRUE(StartLibrariesOnce()) << "GDI+ did not start";
    windows = OpenMainDialog();
    ASSERT_NE(windows.dialog, nullptr) << "the main dialog could not be created, error " << GetLastError();
    dialog = windows.dialog;
    canvas = windows.canvas;
    trackbar = windows.trackbar;
    palette = windows.palette;
    // The handles the main dialog keeps for the palette and its alpha group.
    ASSERT_EQ(hCanvas, canvas);
    ASSERT_EQ(hTrackbar, trackbar);
}

void MainDialogTest::TearDown() {
    // Clipping the cursor outlives the window that asked for it, so a test that ended in
    // mid-stroke would confine the cursor for the next one.
    ClipCursor(nullptr);
    DestroyMainDialog(windows);
}

// With an alpha of 128 or more the top bit is set and the LONG is negative; the cast keeps the
// bits, and ColourSlotOf casts them back.
void MainDialogTest::setSlot(ColourWord colour) const { SetWindowLongW(canvas, 0, static_cast<LONG>(colour)); }

void ExpectDialogStillWorks(const DialogWindows& windows, expect::Caller caller) {
    // Whatever stroke the storm left open ends here, and with it the confinement.
    ReleaseCanvas(windows.canvas, POINT{0, 0});

    // A preset, a pick under it, and the first preset, which keeps the picked colour.
    const oracle::Preset& half = *oracle::FindPreset(oracle::k50pct);
    // The two presets must differ in alpha for the last slot check to mean anything: it expects
    // the same swatch with only its alpha replaced.
    const oracle::Preset& opaque = oracle::kPresets[0];
    const int column = 3, row = 2;
    // The table is indexed by row first, while PickSwatch and expect::At take the column first.
    const ColourWord swatch = oracle::kSwatchWords[row][column];
    ClickButton(windows.dialog, half.id);
    expect::Judge(caller, std::to_wstring(half.shown), AlphaFieldOf(windows),
                  "the alpha field after a preset after the storm");
    if (!PickSwatch(windows.palette, column, row)) {
        return expect::Fail(caller, "the cursor after the storm", "on palette cell " + expect::At(column, row),
                            "somewhere else: something still confines it");
    }
    expect::Judge(caller, expect::Word(oracle::WithAlpha(swatch, half.alpha)), expect::Word(ColourSlotOf(windows)),
                  "the colour slot after a pick after the storm, cell " + expect::At(column, row));
    ClickButton(windows.dialog, opaque.id);
    expect::Judge(caller, expect::Word(oracle::WithAlpha(swatch, opaque.alpha)), expect::Word(ColourSlotOf(windows)),
                  "the colour slot after a preset after the storm");
    expect::Judge(caller, std::to_wstring(opaque.shown), AlphaFieldOf(windows),
                  "the alpha field after a preset after the storm");

    // An L of two segments: row 20 from x 10 to 60, then column 60 down to row 70.
    Pixels before;
    if (!CopyBitmapPixels(BitmapOf(windows.canvas), &before)) {
        return expect::Fail(caller, "the canvas bitmap after the storm", "a read lock", "none");
    }
    const std::vector<POINT> stroke = {{10, 20}, {60, 20}, {60, 70}};
    Stroke(windows.canvas, stroke);
    Pixels after;
    // The result needs no check of its own: a failed copy leaves a 0 by 0 image, which the size
    // comparison below reports before any pixel is looked up.
    CopyBitmapPixels(BitmapOf(windows.canvas), &after);
    if (!expect::Judge(caller, expect::At(before.width, before.height), expect::At(after.width, after.height),
                       "the canvas bitmap's size after a stroke after the storm")) {
        return;
    }
    // Starting from the earlier picture makes the comparison cover the whole canvas, so a stray
    // pixel beside the stroke fails as surely as a missing one.
    Pixels expected = before;
    // Each pair of neighbouring points is one segment, so three points give two. A corner pixel
    // belonging to both is simply given the same word twice.
    for (std::size_t i = 1; i < stroke.size(); ++i) {
        for (const line_model::Point& p : line_model::LinePixels(before.width, before.height, stroke[i - 1].x,
                                                                 stroke[i - 1].y, stroke[i].x, stroke[i].y)) {
            expected.at(p.x, p.y) = oracle::WithAlpha(swatch, opaque.alpha);
        }
    }
    expect::ExpectPixels(expected, after, "the canvas after a stroke after the storm", caller);
}

void ExpectPresetAndStroke(ProgramProcess& program, StrokeShows expected, expect::Caller caller) {
    const DialogWindows& windows = program.Windows();
    const oracle::Preset& quarter = *oracle::FindPreset(oracle::k25pct);
    ClickButton(windows.dialog, quarter.id, Delivery::Posted);
    // A posted click returns before the program has seen it; without the wait the slot could still
    // hold the previous colour.
    Waited handled = program.WaitUntilHandled();
    if (!handled) return expect::Fail(caller, {"the program after the \"25%\" preset"}, "it handled the preset", handled.failure);
    // The alpha is the top byte, so a slot of 0x3F000000 shifted right by 24 gives 63. Only that
    // byte is judged; the rest is taken as found, and the whole word becomes the colour expected
    // of a drawn stroke.
    const ColourWord colour = ColourSlotOf(windows);
    expect::Judge(caller, quarter.alpha, colour >> 24,
                  {"the colour slot's alpha after the \"25%\" preset, slot " + expect::Shown(expect::Word(colour))});

    // The stroke's pixels as the closed form of the line gives them, on the
    // bitmap's size (the client size of the canvas).
    const SIZE client = ClientSize(windows.canvas);
    // A mouse message carries 0xFFFF whole in 16 bits. The model is given 65535, so the expected
    // line runs towards the far corner; read as a signed value it would be -1 and run the other
    // way.
    const POINT press{12, 14}, turn{80, 40}, past{0xFFFF, 0xFFFF};
    std::vector<POINT> points;
    for (const auto& segment : {std::make_pair(press, turn), std::make_pair(turn, past)}) {
        // The model gets the client size so as to yield pixels of the bitmap only, although the
        // second segment ends far outside it.
        for (const line_model::Point& p : line_model::LinePixels(client.cx, client.cy, segment.first.x,
                                                                 segment.first.y, segment.second.x, segment.second.y)) {
            points.push_back(POINT{p.x, p.y});
        }
    }
    std::vector<ColourWord> before;
    std::string error;
    const bool readable = program.CanvasWords(points, &before, &error);
    // Here the read has to fail, and for the right reason: an error without "no bitmap" in it is
    // reported separately. The stroke is still carried out afterwards, to see that the program
    // survives it.
    if (expected == StrokeShows::NoBitmap) {
        expect::Judge(caller, std::string("no bitmap"), readable ? std::string("a bitmap") : std::string("no bitmap"),
                      {"the canvas of the program"});
        if (!readable && error.find("no bitmap") == std::string::npos) {
            expect::Fail(caller, {"the answer of the canvas words' reader"}, "that the canvas has no bitmap", error);
        }
    } else if (!readable) {
        return expect::Fail(caller, {"the canvas bitmap before the stroke"}, "its words", "none: " + error);
    }

    // The pointer is put where the stroke starts, and the program given the
    // time to take in that move: a move X reports late (the pointer left on a
    // swatch by a pick, say) would otherwise reach the canvas while it holds
    // the capture and draw a line to wherever the pointer was.
    if (!PutCursorAt(windows.canvas, press)) {
        return expect::Fail(caller, {"the pointer before the stroke"}, "on the canvas", "elsewhere");
    }
    // The move has to be handled before the press is posted.
    handled = program.WaitUntilHandled();
    if (!handled) return expect::Fail(caller, {"the program after the pointer's move"}, "it handled the move", handled.failure);
    Stroke(windows.canvas, {press, turn, past}, Delivery::Posted);
    // Asks for a repaint of the whole canvas, so that painting is exercised even when the stroke
    // changed nothing.
    InvalidateRect(windows.canvas, nullptr, TRUE);
    handled = program.WaitUntilHandled();
    if (!handled) return expect::Fail(caller, {"the program after the stroke"}, "it handled the stroke", handled.failure);
    if (!program.Responds()) expect::Fail(caller, {"the dialog after the stroke"}, "an answer", "none");
    // The earlier read filled no words in this case, so the comparison below would index an empty
    // vector.
    if (expected == StrokeShows::NoBitmap) return;

    std::vector<ColourWord> after;
    if (!program.CanvasWords(points, &after, &error)) {
        return expect::Fail(caller, {"the canvas bitmap after the stroke"}, "its words", "none: " + error);
    }
    std::size_t changed = 0;
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (after[i] != before[i]) ++changed;
        // A drawn stroke must leave the slot's colour on every listed pixel; otherwise each must
        // keep the word it had before.
        const ColourWord want = expected == StrokeShows::Drawn ? colour : before[i];
        // The counter goes up only on a mismatch, because && stops before it otherwise. With 8
        // wrong pixels, the first 5 are reported one by one and the summary below then says 8.
        if (after[i] != want && wrong++ < 5) {
            expect::Fail(caller, {expected == StrokeShows::Drawn ? "a pixel of the stroke" : "a pixel the stroke may not change",
                                  expect::At(points[i].x, points[i].y)},
                         expect::Shown(expect::Word(want)), expect::Shown(expect::Word(after[i])));
        }
    }
    if (wrong > 5) {
        expect::Fail(caller, {"the pixels of the stroke"}, "all " + std::to_string(points.size()) + " right",
                     std::to_string(wrong) + " wrong, the first 5 above");
    }
    // If the pixels already held the slot's colour, all would match even though nothing was drawn;
    // this catches that case.
    if (expected == StrokeShows::Drawn && changed == 0) {
        expect::Fail(caller, {"the pixels of the stroke"}, "some of " + std::to_string(points.size()) + " changed",
                     "none changed");
    }
}
