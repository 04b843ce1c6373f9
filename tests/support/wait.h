// The one wait of the C++ Wine tests for a condition: until it holds, with a
// deadline, and a result that says what was waited for when it did not come
// (what the kernel signals, a thread's, a process's or an event's end, is
// waited for with WaitForSingleObject itself); and the one pump of this
// thread's messages, which a wait may run between its looks. <windows.h>
// only, so that the carrier DLL of the robustness tests uses it too.
//
//   const Waited shown = WaitUntil("the program's dialog", 30000, [&] { return Dialog() != nullptr; });
//   ASSERT_TRUE(shown) << shown.failure;
#pragma once

#include <windows.h>

#include <functional>
#include <string>

// Dispatches whatever is queued for this thread, paints included, then returns.
inline void PumpMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

struct Waited {
    bool held = false;
    std::string failure;  // "waited 30 s for <what>, in vain" when it did not hold; empty when it did
    explicit operator bool() const { return held; }
};

// What the waiting thread does between two looks at the condition.
enum class WhileWaiting {
    Sleep,         // nothing: the condition is another thread's or process's doing
    PumpMessages,  // dispatch this thread's messages, whose handling the condition may need
};

// Looks at done() every few milliseconds until it holds or timeoutMs has
// passed; it is looked at once more at the deadline.
inline Waited WaitUntil(const std::string& what, DWORD timeoutMs, const std::function<bool()>& done,
                        WhileWaiting meanwhile = WhileWaiting::Sleep) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (meanwhile == WhileWaiting::PumpMessages) PumpMessages();
        const bool late = GetTickCount() - start >= timeoutMs;
        if (done()) return Waited{true, std::string()};
        if (late) break;
        if (meanwhile == WhileWaiting::PumpMessages) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        } else {
            ::Sleep(10);
        }
    }
    const DWORD seconds = timeoutMs / 1000;
    const std::string span = seconds > 0 && timeoutMs % 1000 == 0 ? std::to_string(seconds) + " s"
                                                                   : std::to_string(timeoutMs) + " ms";
    return Waited{false, "waited " + span + " for " + what + ", in vain"};
}

// Dispatches this thread's messages as they come for the time given: for a
// window just shown to show and paint itself, where nothing can be waited for.
inline void PumpMessagesFor(DWORD milliseconds) {
    WaitUntil("the time to pass", milliseconds, [] { return false; }, WhileWaiting::PumpMessages);
}
