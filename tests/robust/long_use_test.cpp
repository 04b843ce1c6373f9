// Long use, a test for each thing repeated: a hundred thousand strokes; ten
// thousand picks and a thousand presets, each followed by a stroke in what it
// chose; and the dialog made and destroyed again and again. The program's GDI+
// objects must stay as they were and the process's memory must not grow.
#include <cstdio>
#include <random>

#include <gtest/gtest.h>

#include "tests/oracle/facts.h"
#include "tests/robust/storm_seed.h"
#include "tests/support/dialog_checks.h"
#include "tests/support/gdip_census.h"

namespace {

// What one long use repeats: strokes, with a pick after every pickEvery-th
// and a preset after every presetEvery-th (0: none).
struct Repeats {
    long strokes;
    // Run first, at the same pick and preset intervals, so that one-time allocations are already
    // in the figures the long use is compared with.
    long warmUpStrokes;
    long pickEvery;
    long presetEvery;
};
const Repeats kStrokesAlone = {100000, 5000, 0, 0};
const Repeats kPicksAndPresets = {10000, 1000, 1, 10};  // 10 000 picks, 1 000 presets
const long kPumpEvery = 1000;
const int kDialogRounds = 200;
const int kWarmUpRounds = 20;
// Growth allowed after warm-up: Wine's own heaps round up in blocks of this order.
const std::size_t kMemoryMargin = 1u << 20;

const int kPresetIds[] = {oracle::kOpq, oracle::k75pct, oracle::k50pct, oracle::k25pct, oracle::kTrns};

struct Use {
    long strokes = 0;
    long picks = 0;
    long presets = 0;
};

class LongUser {
public:
    LongUser(const DialogWindows& windows, std::uint32_t seed, const Repeats& repeats)
        : windows_(windows), random_(seed), canvas_(ClientSize(windows.canvas)), repeats_(repeats) {}

    void Strokes(long count) {
        for (long i = 0; i < count; ++i) {
            const int moves = 1 + static_cast<int>(random_() % 4);
            PressCanvas(windows_.canvas, Point());
            for (int m = 0; m < moves; ++m) MoveOnCanvas(windows_.canvas, Point());
            ReleaseCanvas(windows_.canvas, Point());
            ++use_.strokes;
            if (repeats_.pickEvery != 0 && use_.strokes % repeats_.pickEvery == 0) Pick();
            if (repeats_.presetEvery != 0 && use_.strokes % repeats_.presetEvery == 0) Preset();
            if (use_.strokes % kPumpEvery == 0) PumpMessages();
        }
        PumpMessages();
    }
    const Use& Done() const { return use_; }

private:
    // Inside the canvas nearly always; now and then anywhere in 16 bits.
    POINT Point() {
        if (random_() % 50 == 0) {
            const std::uint32_t anywhere = random_();
            return POINT{static_cast<LONG>(anywhere & 0xFFFF), static_cast<LONG>(anywhere >> 16)};
        }
        const LONG x = static_cast<LONG>(random_() % canvas_.cx);
        return POINT{x, static_cast<LONG>(random_() % canvas_.cy)};
    }
    // Anywhere on the palette: the cursor confines nothing here, so it always gets there.
    void Pick() {
        const LONG x = static_cast<LONG>(random_() % 192);
        PickAt(windows_.palette, POINT{x, static_cast<LONG>(random_() % 192)});
        ++use_.picks;
    }
    void Preset() {
        ClickButton(windows_.dialog, kPresetIds[random_() % 5]);
        ++use_.presets;
    }

    DialogWindows windows_;
    std::mt19937 random_;
    SIZE canvas_;
    Repeats repeats_;
    Use use_;
};

void PrintFigures(const char* when) {
    const GdipCensus census = CurrentGdipCensus();
    std::printf("%-28s graphics %ld, brushes %ld, images %ld, locks held %ld, private memory %zu bytes\n", when,
                census.graphics, census.brushes, census.images, census.locksHeld, PrivateBytes());
}

// The dialog used as the repeats say, after a warm-up of the same kind.
void UseForLong(const Repeats& repeats) {
    CountConfinementInsteadOfClipping();
    const std::uint32_t stormSeed = StormSeed();
    std::printf("seed %u (rerun with --seed=%u)\n", stormSeed, stormSeed);
    const DialogWindows windows = OpenMainDialog();
    ASSERT_NE(windows.dialog, nullptr);
    LongUser user(windows, stormSeed, repeats);
    user.Strokes(repeats.warmUpStrokes);
    const GdipCensus start = CurrentGdipCensus();
    const std::string objectsAtStart = CurrentGdipObjects();
    const std::size_t memoryAtStart = PrivateBytes();
    const ConfinementCounts confinedAtStart = CurrentConfinementCounts();
    const Use warmUp = user.Done();
    std::printf("warm-up: %ld strokes, %ld picks, %ld presets\n", warmUp.strokes, warmUp.picks, warmUp.presets);
    PrintFigures("after warm-up:");

    user.Strokes(repeats.strokes);
    PrintFigures("after the long use:");
    const Use& use = user.Done();
    std::printf("after warm-up: strokes %ld, picks %ld, presets %ld (warm-up included: %ld, %ld, %ld)\n",
                use.strokes - warmUp.strokes, use.picks - warmUp.picks, use.presets - warmUp.presets, use.strokes,
                use.picks, use.presets);
    if (repeats.pickEvery != 0) {
        EXPECT_EQ(use.picks - warmUp.picks, repeats.strokes / repeats.pickEvery);
    }
    if (repeats.presetEvery != 0) {
        EXPECT_EQ(use.presets - warmUp.presets, repeats.strokes / repeats.presetEvery);
    }
    const ConfinementCounts confined = CurrentConfinementCounts();
    EXPECT_EQ(confined.confined - confinedAtStart.confined, repeats.strokes) << "one confinement per press";
    EXPECT_EQ(confined.freed - confinedAtStart.freed, repeats.strokes) << "one release of it per release";

    EXPECT_EQ(CurrentGdipObjects(), objectsAtStart) << "GDI+ objects came or went during use";
    EXPECT_EQ(start.graphics, 1) << "the canvas keeps one graphics for its life";
    EXPECT_EQ(start.brushes, 1);
    EXPECT_EQ(start.images, 2);
    EXPECT_EQ(start.locksHeld, 0) << "a lock outlived its message during the warm-up";
    EXPECT_LE(PrivateBytes(), memoryAtStart + kMemoryMargin);
    ExpectDialogStillWorks(windows);
    DestroyMainDialog(windows);
}

}  // namespace

TEST(LongUse, StrokesKeepObjectsAndMemoryFlat) {
    UseForLong(kStrokesAlone);
}

TEST(LongUse, PicksAndPresetsEachFollowedByAStrokeKeepObjectsAndMemoryFlat) {
    UseForLong(kPicksAndPresets);
}

TEST(LongUse, DialogMadeAndDestroyedAgainAndAgainReleasesEverything) {
    std::size_t memoryAfterWarmUp = 0;
    int roundsLeavingObjects = 0;
    std::string firstLeft;
    for (int round = 0; round < kDialogRounds; ++round) {
        if (round == kWarmUpRounds) {
            memoryAfterWarmUp = PrivateBytes();
            PrintFigures("after the warm-up rounds:");
        }
        const DialogWindows windows = OpenMainDialog();
        ASSERT_NE(windows.dialog, nullptr);
        Stroke(windows.canvas, {{5, 5}, {100, 60}});
        DestroyMainDialog(windows);
        const std::string left = GdipObjectsAlive();
        if (!left.empty()) {
            if (roundsLeavingObjects++ == 0) firstLeft = "round " + std::to_string(round) + ": " + left;
        }
    }
    PrintFigures("after the last round:");
    std::printf("dialogs made and destroyed: %d\n", kDialogRounds);
    EXPECT_EQ(roundsLeavingObjects, 0) << "rounds after which a GDI+ object was still alive, the first "
                                       << firstLeft;
    EXPECT_LE(PrivateBytes(), memoryAfterWarmUp + kMemoryMargin);
}
