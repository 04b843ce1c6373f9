// Message storms: a few hundred thousand random messages to the real dialog in
// this process, its pixels against no-access pages; and a shorter storm posted
// from this process to the shipped program, with the null-pointer messages
// that Wine will not carry there handed over by a carrier in its thread.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

#include <gtest/gtest.h>

#include "platform/bitmaps.h"
#include "tests/oracle/facts.h"
#include "tests/robust/guarded_bitmaps.h"
#include "tests/robust/message_storm.h"
#include "tests/robust/null_pointer_carrier.h"
#include "tests/robust/storm_seed.h"
#include "tests/support/dialog_checks.h"
#include "tests/support/gdip_census.h"
#include "tests/support/program_process.h"
#include "tests/support/test_arguments.h"
#include "tests/support/wait.h"

namespace {

const long kMessagesPerPhase = 150000;
const long kPumpEvery = 2000;
const int kVersionBoxesPerPhase = 2;
const long kMessagesWhileBoxIsOpen = 100;
const long kPostedMessages = 40000;
const long kPostedBurst = 400;
const DWORD kCarrierWaitMs = 10000;
const DWORD kBoxWaitMs = 5000;

// Closes the "Check GDI+" message box from a second thread, after a short storm
// of its own sent into the box's message loop, which re-enters the dialog.
class VersionBoxCloser {
public:
    VersionBoxCloser(const DialogWindows& windows, std::uint32_t seed)
        : windows_(windows), seed_(seed), guiThread_(GetCurrentThreadId()) {}

    // Sends the command and returns once the box has been closed.
    bool ShowAndClose() {
        closed_ = false;
        HANDLE thread = CreateThread(nullptr, 0, &VersionBoxCloser::Run, this, 0, nullptr);
        ClickButton(windows_.dialog, oracle::kCheckgdip);
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
        ++seed_;
        return closed_;
    }
    const StormCounts& Counts() const { return counts_; }
    // The captions of the boxes closed in place of a version box that did not come.
    const std::string& StrayCaptions() const { return strayCaptions_; }

private:
    // The "Check GDI+" box of this process, or null while there is none.
    static HWND VersionBox() {
        const std::vector<HWND> boxes = DialogsCaptioned(L"GDIPlus version", GetCurrentProcessId());
        return boxes.empty() ? nullptr : boxes.front();
    }

    static DWORD WINAPI Run(void* parameter) {
        auto* self = static_cast<VersionBoxCloser*>(parameter);
        HWND box = nullptr;
        const Waited shown = WaitUntil("the \"GDIPlus version\" box", kBoxWaitMs, [&] {
            box = self->VersionBox();
            return box != nullptr;
        });
        if (!shown) {
            // Whatever box came instead is closed, or the storm would wait in its loop for ever.
            for (const std::wstring& caption : CloseDialogBoxesOfThread(self->guiThread_, self->windows_.dialog)) {
                self->strayCaptions_ += " \"" + Narrow(caption) + "\"";
            }
            return 0;
        }
        MessageStorm storm(self->windows_, self->seed_, StormDelivery::InProcess);
        for (long i = 0; i < kMessagesWhileBoxIsOpen; ++i) storm.Next();
        self->counts_.Add(storm.Counts());
        PressOk(box);
        self->closed_ = true;
        return 0;
    }

    DialogWindows windows_;
    std::uint32_t seed_;
    DWORD guiThread_;
    std::atomic<bool> closed_{false};
    StormCounts counts_;
    std::string strayCaptions_;
};

void PrintCensus(const char* when) {
    const GdipCensus census = CurrentGdipCensus();
    std::printf("GDI+ objects %s: %ld graphics, %ld brushes, %ld images, %ld locks held; guarded pixel "
                "buffers %zu; private memory %.1f MiB\n",
                when, census.graphics, census.brushes, census.images, census.locksHeld, GuardedBitmapsMade().size(),
                PrivateBytes() / 1048576.0);
}

// The lock must hand out the guarded memory itself, or the guard pages would
// watch a copy that the program never touches.
void ExpectLocksHandOutGuardedPixels() {
    ASSERT_EQ(GuardedBitmapsMade().size(), 2u) << "the canvas and the palette each make one bitmap";
    for (const GuardedBitmap& guarded : GuardedBitmapsMade()) {
        BitmapData data;
        ASSERT_TRUE(LockWholeBitmap(guarded.bitmap, kLockReadWrite, &data));
        EXPECT_EQ(data.Scan0, guarded.pixels);
        EXPECT_EQ(data.Stride, guarded.stride);
        UnlockBitmap(guarded.bitmap, &data);
    }
}

// The storm against the dialog whose two bitmaps have their no-access page at
// END of their pixels: a fresh dialog, the end's own seed, two "Check GDI+"
// boxes with storms of their own amid its messages, and the dialog still
// working and releasing everything afterwards. Each end is a test of its own.
void StormTheDialogGuarded(GuardedEnd end) {
    const std::uint32_t stormSeed = StormSeed();
    std::printf("seed %u (rerun with --seed=%u)\n", stormSeed, stormSeed);
    // The box's storm sends from a second thread: what this Wine loses on the
    // way there gets no answer, and only that may go without one.
    std::vector<StormKind> lostAcrossThreads;
    ASSERT_TRUE(NullPointerKindsLostAcrossThreads(&lostAcrossThreads))
        << "a plain message sent from another thread of this process got no answer within "
        << kStormSendTimeoutMs << " ms";
    std::string lostNames;
    for (StormKind kind : lostAcrossThreads) lostNames += std::string(" ") + StormKindName(kind) + ";";
    std::printf("sent from another thread, this Wine loses:%s\n", lostNames.empty() ? " nothing" : lostNames.c_str());
    StormCounts total;
    long lockHeldAcrossMessages = 0;
    int boxesShown = 0;
    int boxesClosed = 0;
    std::string strayCaptions;
    {
        SCOPED_TRACE(end == GuardedEnd::AfterLastRow ? "no-access page after the last row"
                                                     : "no-access page before the first row");
        GuardedBitmapOptions options;
        options.end = end;
        ASSERT_TRUE(UseGuardedBitmaps(options));
        PrintCensus("before the dialog");
        const DialogWindows windows = OpenMainDialog();
        ASSERT_NE(windows.dialog, nullptr);
        ExpectLocksHandOutGuardedPixels();
        PrintCensus("with the dialog open");

        const std::uint32_t seed = stormSeed + (end == GuardedEnd::AfterLastRow ? 0u : 1u);
        MessageStorm storm(windows, seed, StormDelivery::InProcess);
        VersionBoxCloser closer(windows, seed * 7919u);
        std::vector<long> boxTimes;
        for (int b = 0; b < kVersionBoxesPerPhase; ++b) boxTimes.push_back(storm.Random()() % kMessagesPerPhase);
        for (long i = 0; i < kMessagesPerPhase; ++i) {
            storm.Next();
            if (CurrentGdipCensus().locksHeld != 0) ++lockHeldAcrossMessages;
            for (long at : boxTimes) {
                // After a box that did not come, the next ones would not either.
                if (at != i || !strayCaptions.empty() || !closer.StrayCaptions().empty()) continue;
                ++boxesShown;
                boxesClosed += closer.ShowAndClose() ? 1 : 0;
            }
            if (i % kPumpEvery == 0) PumpMessages();
        }
        PumpMessages();
        total.Add(storm.Counts());
        total.Add(closer.Counts());
        strayCaptions += closer.StrayCaptions();

        ExpectDialogStillWorks(windows);
        EXPECT_TRUE(CloseMainDialog(windows)) << "WM_CLOSE did not end the dialog";
        PrintCensus("after the dialog");
        EXPECT_TRUE(EverythingReleased());
    }
    total.byKind[kVersionBox] = boxesShown;
    std::printf("storm of seed %u, in this process:\n%s", stormSeed, total.Describe().c_str());
    EXPECT_EQ(lockHeldAcrossMessages, 0) << "a bitmap lock outlived the message that took it";
    for (int k = 0; k < kStormKinds; ++k) {
        const StormKind kind = static_cast<StormKind>(k);
        if (std::find(lostAcrossThreads.begin(), lostAcrossThreads.end(), kind) != lostAcrossThreads.end()) continue;
        EXPECT_EQ(total.delivery[k].sendRefused, 0)
            << StormKindName(kind) << ": sends that got no answer within " << kStormSendTimeoutMs
            << " ms, though this Wine loses none of them on the way";
    }
    EXPECT_GT(boxesShown, 0);
    EXPECT_EQ(boxesClosed, boxesShown)
        << "no box captioned \"GDIPlus version\" came within 5 s; closed instead:"
        << (strayCaptions.empty() ? std::string(" nothing") : strayCaptions);
}

}  // namespace

TEST(MessageStorm, RealDialogKeepsItsPixelsInsideTheirBuffersAndStillWorksGuardedAfterTheLastRow) {
    StormTheDialogGuarded(GuardedEnd::AfterLastRow);
}

TEST(MessageStorm, RealDialogKeepsItsPixelsInsideTheirBuffersAndStillWorksGuardedBeforeTheFirstRow) {
    StormTheDialogGuarded(GuardedEnd::BeforeFirstRow);
}

TEST(OtherProcessStorm, ShippedProgramSurvivesPostedMessagesAndExitsWithZero) {
    ASSERT_FALSE(ProgramPath().empty()) << "run with --program=PATH";
    const std::uint32_t stormSeed = StormSeed();
    std::printf("seed %u (rerun with --seed=%u)\n", stormSeed, stormSeed);
    ProgramProcess program;
    std::string error;
    ASSERT_TRUE(program.Start(L"\"" + ProgramPath() + L"\"", ProgramFolder(), &error)) << error;

    const HWND dialog = program.Windows().dialog;
    const HWND carrier = StartNullPointerCarrier(dialog, kCarrierWaitMs);
    ASSERT_NE(carrier, nullptr) << "no carrier in the program's thread within " << kCarrierWaitMs / 1000 << " s, error "
                                << GetLastError();
    // It works: a WM_SETTEXT with lParam 0 empties the caption.
    ASSERT_TRUE(CarryWithNullPointer(carrier, dialog, WM_SETTEXT, 0));
    ASSERT_TRUE(program.WaitUntilHandled());
    ASSERT_EQ(GetWindowTextLengthW(dialog), 0) << "the carrier did not reach the dialog";

    MessageStorm storm(program.Windows(), stormSeed, StormDelivery::Posted, carrier);
    bool answering = true;
    for (long i = 0; i < kPostedMessages && answering; ++i) {
        storm.Next();
        if (i % kPostedBurst == kPostedBurst - 1) answering = static_cast<bool>(program.WaitUntilHandled());
    }
    const DeliveryCounts delivered = storm.Counts().Totals();
    ASSERT_TRUE(answering) << "the program stopped handling its messages after " << delivered.posted
                           << " posted and " << delivered.carried << " carried messages";
    ASSERT_TRUE(program.WaitUntilHandled());
    PostMessageW(carrier, WM_CLOSE, 0, 0);
    std::printf("storm of seed %u, posted to GdipLintrove.exe:\n%s", stormSeed, storm.Counts().Describe().c_str());
    const StormKind nullKinds[] = {kNullNotify,   kNullSetText,     kNullMinMaxInfo, kNullWindowPosChanging,
                                   kNullCalcSize, kNullDrawItem,    kNullMeasureItem, kNullHelp,
                                   kNullCopyData};
    for (StormKind kind : nullKinds) {
        const DeliveryCounts& d = storm.Counts().delivery[kind];
        EXPECT_GT(d.sent + d.posted + d.carried, 0) << "no " << StormKindName(kind) << " reached the program";
    }

    // Still taking presets and still drawing.
    ExpectPresetAndStroke(program, StrokeShows::Drawn);
    EXPECT_EQ(program.CloseAndWait(), 0u);
}
