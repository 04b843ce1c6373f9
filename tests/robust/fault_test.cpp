// Faults the program must live through: bitmaps that cannot be made, locks
// that fail (always, or now and then during a storm), and whole runs without
// GDI+ started, without bitmaps or with every lock failing, which must still
// end with exit code 0.
#include <cstdio>
#include <random>

#include <gtest/gtest.h>

#include "tests/oracle/facts.h"
#include "tests/robust/guarded_bitmaps.h"
#include "tests/robust/message_storm.h"
#include "tests/robust/storm_seed.h"
#include "tests/support/dialog_checks.h"
#include "tests/support/gdip_census.h"
#include "tests/support/program_process.h"
#include "tests/support/test_arguments.h"

namespace {

// What "75%" leaves in the slot over black and over swatch (3, 2).
const ColourWord kSwatchOpaque = oracle::kSwatchWords[2][3];
// A pick that cannot read the palette leaves the colour part at 0, so this is the expected slot
// whenever only the preset took effect.
const ColourWord kBlackAt75 = oracle::WithAlpha(0, oracle::FindPreset(oracle::k75pct)->alpha);
const ColourWord kSwatchAt75 = oracle::WithAlpha(kSwatchOpaque, oracle::FindPreset(oracle::k75pct)->alpha);

// The settings InjectedLockFault reads at each lock, and its tally. All tests here share one
// instance, so a test sets canvas, palette and oneIn before installing the fault. The tally is
// never reset: take a difference to count one run's failures.
struct LockFaults {
    bool canvas = false;
    bool palette = false;
    // Used as a divisor, so it must not be 0. With 1 the remainder is 0 for any draw and every
    // chosen lock fails; with 3 about a third do.
    unsigned oneIn = 1;  // fail one lock in this many of the chosen bitmaps
    std::mt19937 random;
    long injected = 0;
};
LockFaults lockFaults;

// The decision handed to RefuseLocksWith: true makes that lock fail. Bitmaps outside the guarded
// list are left alone.
bool InjectedLockFault(GpBitmap* bitmap) {
    const GuardedBitmap* guarded = FindGuardedBitmap(bitmap);
    if (guarded == nullptr) return false;
    const bool chosen = guarded->owner == BitmapOwner::Canvas ? lockFaults.canvas : lockFaults.palette;
    // The generator is drawn from only for a chosen bitmap, so locks of the other one do not shift
    // the seeded sequence.
    if (!chosen || lockFaults.random() % lockFaults.oneIn != 0) return false;
    ++lockFaults.injected;
    return true;
}

// The first guarded bitmap of that owner, or null. The pointer goes into the vector of made
// bitmaps, so it holds only until another bitmap is made or EverythingReleased empties the list.
const GuardedBitmap* GuardedOf(BitmapOwner owner) {
    for (const GuardedBitmap& guarded : GuardedBitmapsMade()) {
        if (guarded.owner == owner) return &guarded;
    }
    return nullptr;
}

// The pixels straight from the guarded memory: readable while every lock fails.
ColourWord PixelInMemory(const GuardedBitmap& guarded, int x, int y) {
    // No range check: x and y must lie inside the bitmap. In the 12-pixel-wide palette a row takes
    // 48 bytes, so (3, 2) is read at 2 * 48 + 3 * 4 = 108.
    return *reinterpret_cast<const ColourWord*>(guarded.pixels + y * guarded.stride + x * 4);
}
// The pixels that are not 0, as "(x,y) 0x..." items (the first few), or empty.
std::string NonZeroPixels(const GuardedBitmap& guarded) {
    std::string found;
    int count = 0;
    for (int y = 0; y < guarded.height; ++y) {
        for (int x = 0; x < guarded.width; ++x) {
            const ColourWord word = PixelInMemory(guarded, x, y);
            // The count goes up for every non-zero pixel, listed or not, so it ends as the true
            // total. With ten such pixels, eight are listed and the text ends in "10 in all".
            if (word == 0 || ++count > 8) continue;
            char item[48];
            std::snprintf(item, sizeof item, "(%d,%d) 0x%08lX ", x, y, static_cast<unsigned long>(word));
            found += item;
        }
    }
    if (count > 8) found += std::to_string(count) + " in all";
    return found;
}

// Erases and paints the dialog and its children before returning, so the painting code really runs
// while a bitmap is missing or its locks fail.
void Redraw(const DialogWindows& windows) {
    RedrawWindow(windows.dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    PumpMessages();
}


// The samples below are midpoints of its straight parts: (35, 20) lies between (10, 20) and (60,
// 20), and (60, 45) between (60, 20) and (60, 70). The last point leaves the canvas at the 16-bit
// limit.
const std::vector<POINT> kStroke = {{10, 20}, {60, 20}, {60, 70}, {0xFFFF, 0xFFFF}};

}  // namespace

TEST(Faults, BitmapsThatCannotBeMadeLeaveTheDialogWorking) {
    struct Case {
        const char* name;
        bool canvasMissing;
        bool paletteMissing;
    };
    const Case cases[] = {
        {"no canvas bitmap", true, false},
        {"no palette bitmap", false, true},
        {"neither bitmap", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GuardedBitmapOptions options;
        options.canvasCannotBeMade = c.canvasMissing;
        options.paletteCannotBeMade = c.paletteMissing;
        // Has to come before OpenMainDialog, because the bitmaps are made while the dialog opens.
        // Each case installs the maker anew, since EverythingReleased went back to ordinary
        // bitmaps.
        ASSERT_TRUE(UseGuardedBitmaps(options));
        const DialogWindows windows = OpenMainDialog();
        ASSERT_NE(windows.dialog, nullptr);
        // A refused bitmap must not reach GDI+ at all: one image is expected when one of the two
        // is missing, none when both are.
        EXPECT_EQ(CurrentGdipCensus().images, (c.canvasMissing ? 0 : 1) + (c.paletteMissing ? 0 : 1));
        EXPECT_EQ(BitmapOf(windows.canvas) == nullptr, c.canvasMissing) << "whether the canvas lacks its bitmap";
        EXPECT_EQ(BitmapOf(windows.palette) == nullptr, c.paletteMissing) << "whether the palette lacks its bitmap";

        // The preset comes before the pick so that both outcomes are recognisable: black at 75% if
        // the pick did nothing, the swatch at 75% if it worked.
        ClickButton(windows.dialog, oracle::k75pct);
        ASSERT_TRUE(PickSwatch(windows.palette, 3, 2));
        EXPECT_EQ(ColourSlotOf(windows), c.paletteMissing ? kBlackAt75 : kSwatchAt75)
            << "a pick without a palette bitmap leaves the slot as it was";
        ClickButton(windows.dialog, oracle::kOpq);
        Stroke(windows.canvas, kStroke);
        Redraw(windows);
        if (!c.canvasMissing) {
            const GuardedBitmap* canvas = GuardedOf(BitmapOwner::Canvas);
            ASSERT_NE(canvas, nullptr);
            EXPECT_EQ(PixelInMemory(*canvas, 35, 20), ColourSlotOf(windows));
        }
        // The dialog goes first, because EverythingReleased frees the memory under the pixels and
        // also checks that no object is left.
        DestroyMainDialog(windows);
        EXPECT_TRUE(EverythingReleased());
    }
    std::printf("bitmaps refused: %ld\n", BitmapsRefused());
}

TEST(Faults, FailedLocksWriteNothingAndPicksLeaveTheSlot) {
    struct Case {
        const char* name;
        bool canvasFails;
        bool paletteFails;
    };
    const Case cases[] = {
        {"canvas locks fail", true, false},
        {"palette locks fail", false, true},
        {"every lock fails", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(UseGuardedBitmaps(GuardedBitmapOptions{}));
        // This count runs on across cases, so only its growth within the case is compared.
        const long writesBefore = WritesThroughRefusedLocks();
        lockFaults.canvas = c.canvasFails;
        lockFaults.palette = c.paletteFails;
        lockFaults.oneIn = 1;
        // Installed before the dialog opens, so that the palette's first filling of its bitmap
        // meets the failing locks too.
        ASSERT_TRUE(RefuseLocksWith(InjectedLockFault));
        const DialogWindows windows = OpenMainDialog();
        ASSERT_NE(windows.dialog, nullptr);
        const GuardedBitmap* canvas = GuardedOf(BitmapOwner::Canvas);
        const GuardedBitmap* palette = GuardedOf(BitmapOwner::Palette);
        ASSERT_NE(canvas, nullptr);
        ASSERT_NE(palette, nullptr);
        if (c.paletteFails) {
            EXPECT_EQ(NonZeroPixels(*palette), "") << "the palette filled its bitmap without a lock";
        } else {
            // The palette bitmap holds one pixel per swatch, so pixel (3, 2) is column 3 of row 2,
            // which the oracle's table indexes row first.
            EXPECT_EQ(PixelInMemory(*palette, 3, 2), kSwatchOpaque);
        }

        ClickButton(windows.dialog, oracle::k75pct);
        ASSERT_TRUE(PickSwatch(windows.palette, 3, 2));
        EXPECT_EQ(ColourSlotOf(windows), c.paletteFails ? kBlackAt75 : kSwatchAt75);
        Stroke(windows.canvas, kStroke);
        Redraw(windows);
        if (c.canvasFails) {
            EXPECT_EQ(NonZeroPixels(*canvas), "") << "a stroke wrote without a lock";
        } else {
            EXPECT_EQ(PixelInMemory(*canvas, 35, 20), ColourSlotOf(windows));
        }

        EXPECT_EQ(WritesThroughRefusedLocks() - writesBefore, 0) << "bytes written through failed locks";

        // Once the locks work again, so do the strokes.
        RefuseLocksWith(nullptr);
        // Another preset changes the word in the slot, so a pixel left by the earlier 75% stroke
        // along the same path cannot pass for the new one.
        ClickButton(windows.dialog, oracle::kOpq);
        Stroke(windows.canvas, kStroke);
        EXPECT_EQ(PixelInMemory(*canvas, 60, 45), ColourSlotOf(windows));
        DestroyMainDialog(windows);
        EXPECT_TRUE(EverythingReleased());
    }
    std::printf("lock failures injected: %ld\n", lockFaults.injected);
}

TEST(Faults, LocksFailingNowAndThenDuringAStorm) {
    const long kMessages = 20000;
    const std::uint32_t stormSeed = StormSeed();
    std::printf("seed %u (rerun with --seed=%u)\n", stormSeed, stormSeed);
    ASSERT_TRUE(UseGuardedBitmaps(GuardedBitmapOptions{}));
    const DialogWindows windows = OpenMainDialog();
    ASSERT_NE(windows.dialog, nullptr);
    // Earlier tests in the same process have already moved these counters, so the starting values
    // are kept and subtracted.
    const long injectedBefore = lockFaults.injected;
    const long writesBefore = WritesThroughRefusedLocks();
    const long locksBefore = CurrentGdipCensus().locksTaken;
    lockFaults.canvas = true;
    lockFaults.palette = true;
    lockFaults.oneIn = 3;
    lockFaults.random.seed(stormSeed);
    // Unlike in the test above, the dialog is already open, so its bitmaps were set up with
    // working locks and only the storm meets failures.
    ASSERT_TRUE(RefuseLocksWith(InjectedLockFault));

    // In-process delivery calls the window procedure directly for what it sends, so each such
    // message has been handled when Next returns. That is what makes the lock check after each
    // step meaningful.
    MessageStorm storm(windows, stormSeed + 2, StormDelivery::InProcess);
    long lockHeldAcrossMessages = 0;
    for (long i = 0; i < kMessages; ++i) {
        storm.Next();
        if (CurrentGdipCensus().locksHeld != 0) ++lockHeldAcrossMessages;
        // About one in ten of the messages that may be posted waits in the queue. Pumping at steps
        // 0, 2000 and so on up to 18000 keeps the queue short.
        if (i % 2000 == 0) PumpMessages();
    }
    // The remaining posted messages are handled before the fault is lifted, so they meet failing
    // locks as well.
    PumpMessages();
    RefuseLocksWith(nullptr);
    std::printf("storm with failing locks:\n%s  lock failures injected %ld, locks taken %ld\n",
                storm.Counts().Describe().c_str(), lockFaults.injected - injectedBefore,
                CurrentGdipCensus().locksTaken - locksBefore);
    EXPECT_EQ(lockHeldAcrossMessages, 0);
    // Without at least one injected failure the other checks would prove nothing about failed
    // locks.
    EXPECT_GT(lockFaults.injected - injectedBefore, 0);
    EXPECT_EQ(WritesThroughRefusedLocks() - writesBefore, 0) << "bytes written through failed locks";
    ExpectDialogStillWorks(windows);
    DestroyMainDialog(windows);
    EXPECT_TRUE(EverythingReleased());
}

TEST(Faults, RunsWithAFaultBuiltInEndWithExitCodeZero) {
    ASSERT_FALSE(ProgramFolder().empty()) << "run with --program=PATH";
    struct Case {
        const wchar_t* role;
        bool pickLeavesSlot;  // the palette has no readable bitmap
        StrokeShows stroke;
    };
    // Wine's GDI+ makes objects without GdiplusStartup, so there the run
    // without it still picks colours and draws.
    const Case cases[] = {{L"no-gdiplus", false, StrokeShows::Drawn},
                          {L"no-bitmaps", true, StrokeShows::NoBitmap},
                          {L"failing-locks", true, StrokeShows::Nothing}};
    int runs = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.role));
        ProgramProcess child;
        std::string error;
        ASSERT_TRUE(child.Start(L"\"" + ThisExecutable() + L"\" --lintrove-child=" + c.role, ProgramFolder(), &error))
            << error;
        ++runs;
        const DialogWindows& windows = child.Windows();
        // The child is another process, so input is posted and the slot is read only after
        // WaitUntilHandled; an earlier read could still see the old colour.
        ClickButton(windows.dialog, oracle::k75pct, Delivery::Posted);
        ASSERT_TRUE(child.WaitUntilHandled());
        EXPECT_EQ(ColourSlotOf(windows), kBlackAt75);

        ASSERT_TRUE(PickSwatch(windows.palette, 3, 2, Delivery::Posted)) << "the cursor could not reach the palette";
        ASSERT_TRUE(child.WaitUntilHandled());
        // Only roles whose palette cannot be read have a fixed result here. For no-gdiplus the
        // slot is printed, not checked.
        if (c.pickLeavesSlot) {
            EXPECT_EQ(ColourSlotOf(windows), kBlackAt75);
        }
        std::printf("%ls: colour slot after the pick %08lX\n", c.role, static_cast<unsigned long>(ColourSlotOf(windows)));

        ExpectPresetAndStroke(child, c.stroke);
        // RunChild exits with 0 only after the program's own run has returned. Codes 3 and 4 mean
        // the role was unknown or its fault was not put in place.
        EXPECT_EQ(child.CloseAndWait(), 0u);
    }
    std::printf("runs with a fault built in: %d\n", runs);
}
