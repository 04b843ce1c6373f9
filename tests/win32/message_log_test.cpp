// The Win32 tests' message recorder on a window of its own: what it records,
// in what order and at what depth, and which expected lists it takes or
// refuses, so that a sequence check can fail.
#include <gtest/gtest.h>

#include "tests/win32/support/message_log.h"

namespace {

// Answers WM_USER by sending itself WM_USER + 1, to give the log a nested message.
LRESULT CALLBACK Nesting(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A send to a window of the same thread calls its procedure directly, so the nested message is
    // finished before the outer one returns. The raised wParam tells the two apart: 7 outside
    // gives 8 inside. WM_USER + 1 fails the test above, so the nesting stops at one level.
    if (message == WM_USER) SendMessageW(window, WM_USER + 1, wParam + 1, 0);
    return DefWindowProcW(window, message, wParam, lParam);
}

class MessageLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = Nesting;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"MessageLogTest";
        // The class is not unregistered, so when a second test runs in the same process this call
        // fails and CreateWindowW finds the class left by the first.
        RegisterClassW(&windowClass);
        window = CreateWindowW(L"MessageLogTest", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window, nullptr);
    }
    // Runs after the test body's locals are gone, so the window outlives every log that watches
    // it.
    void TearDown() override { DestroyWindow(window); }

    HWND window = nullptr;
};

TEST_F(MessageLogTest, TakesTheSequenceItRecordedAndRefusesEveryOther) {
    MessageLog log;
    log.watch(window, "w", {WM_USER, WM_USER + 1, WM_NOTIFY});
    int calls = 0;
    // The number shows the order in which states are taken, which is not the order of the entries:
    // the outer message is listed first but gets its state second.
    log.stateAfter([&calls](HWND, UINT) { return "after " + std::to_string(++calls); });
    log.ignoreNotifications({static_cast<UINT>(NM_CUSTOMDRAW)});
    SendMessageW(window, WM_USER, 7, 0);
    SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"not watched"));
    NMHDR header = {window, 1, static_cast<UINT>(NM_CUSTOMDRAW)};
    SendMessageW(window, WM_NOTIFY, 1, reinterpret_cast<LPARAM>(&header));
    header.code = static_cast<UINT>(NM_RELEASEDCAPTURE);
    SendMessageW(window, WM_NOTIFY, 1, reinterpret_cast<LPARAM>(&header));
    log.stop();
    // Sent after the stop: if recorded, it would add two entries, with wParam 1 and 2, and the
    // exact matches below would fail.
    SendMessageW(window, WM_USER, 1, 0);

    // The nested message's state is taken first, when it has been handled.
    const Expect outer = Expect("w", WM_USER).wParam(7).depth(0).after("after 2");
    const Expect inner = Expect("w", WM_USER + 1).wParam(8).depth(1).after("after 1");
    const Expect notify = Expect("w", WM_NOTIFY).code(static_cast<UINT>(NM_RELEASEDCAPTURE)).depth(0);
    const Expect absent = Expect("w", WM_USER + 2);
    EXPECT_TRUE(log.is({outer, inner, notify}));
    // A condition that is not set is not compared, so window name and message are enough here.
    EXPECT_TRUE(log.is({Expect("w", WM_USER), Expect("w", WM_USER + 1), Expect("w", WM_NOTIFY)}));
    // An optional entry that never came is passed over at the start, in the middle and at the end.
    EXPECT_TRUE(log.is({absent.optional(), outer, absent.optional(), inner, notify, absent.optional()}));

    // Each row departs from the accepted list outer, inner, notify in the one respect it names.
    // Replaced entries set only the condition under test, so nothing else can cause the refusal.
    const struct {
        const char* what;
        std::vector<Expect> expected;
    } refused[] = {
        {"an entry missing", {outer, notify}},
        {"an entry too many", {outer, inner, notify, absent}},
        {"the order", {inner, outer, notify}},
        {"another window", {outer, Expect("v", WM_USER + 1), notify}},
        {"another wParam", {outer, Expect("w", WM_USER + 1).wParam(7), notify}},
        {"another depth", {outer, Expect("w", WM_USER + 1).depth(0), notify}},
        {"another state after", {outer, Expect("w", WM_USER + 1).after("after 2"), notify}},
        {"another code", {outer, inner, Expect("w", WM_NOTIFY).code(static_cast<UINT>(NM_CUSTOMDRAW))}},
        {"nothing", {}},
    };
    for (const auto& r : refused) {
        const ::testing::AssertionResult result = log.is(r.expected);
        EXPECT_FALSE(result) << r.what;
        EXPECT_NE(std::string(result.message()).find("expected"), std::string::npos) << r.what << ": " << result.message();
    }
}

TEST_F(MessageLogTest, GivesTheWindowItsProcedureBackWhenItGoes) {
    const LONG_PTR own = GetWindowLongPtrW(window, GWLP_WNDPROC);
    {
        MessageLog log;
        log.watch(window, "w", {WM_USER});
        // Shows that watching did swap the procedure; without this the equality after the block
        // would prove nothing.
        EXPECT_NE(GetWindowLongPtrW(window, GWLP_WNDPROC), own);
    }
    EXPECT_EQ(GetWindowLongPtrW(window, GWLP_WNDPROC), own);
    MessageLog later;
    later.watch(window, "w", {WM_USER});
    SendMessageW(window, WM_USER, 0, 0);
    // The nested WM_USER + 1 is sent here too, but this log does not watch it, so one entry is the
    // whole list.
    EXPECT_TRUE(later.is({Expect("w", WM_USER).wParam(0)}));
}

}  // namespace
