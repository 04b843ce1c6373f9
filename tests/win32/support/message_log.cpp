/*
 * Puts RecordingProc in front of the procedures of chosen windows, writes down the watched
 * messages in order of arrival and compares them with an expected list. Windows get there through
 * watch(), or through a thread hook that catches dialogs as they are created; both end in
 * Subclass(), which keeps the original procedure in a map shared by the process. RecordingProc
 * adds an entry before it forwards a message, so nested messages follow their cause with a greater
 * depth, and fills in the state text afterwards. The map outlives a single log, because a window
 * may still call RecordingProc once its log has gone.
 */
#include "tests/win32/support/message_log.h"

#include <algorithm>
#include <map>

#include "tests/support/expect.h"

// Declared at global scope, not in the unnamed namespace, because MessageLog names these two as
// friends there; functions of the same name inside the namespace would be different ones without
// access.
LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK CreationHook(int code, WPARAM wParam, LPARAM lParam);

namespace {

struct Watched {
    WNDPROC original = nullptr;
    std::string name;
    std::vector<UINT> messages;
};

// The log alive, and the log recording: the same one until it stops.
MessageLog* liveLog = nullptr;
// Null after stop() and while a state callback runs; RecordingProc then forwards messages without
// recording them.
MessageLog* activeLog = nullptr;
// Every window subclassed by a log, with its own procedure; a window whose
// procedure another subclass has taken over since stays here for good, so
// that its calls still get through.
std::map<HWND, Watched>& WatchedWindows() {
    static std::map<HWND, Watched> windows;
    return windows;
}

// Watching a window again changes only its name and message kinds. Its procedure is replaced just
// once: a second time would store RecordingProc as its own original, and each call would recurse
// without end.
void Subclass(HWND window, const std::string& name, const std::vector<UINT>& messages) {
    Watched& watched = WatchedWindows()[window];
    watched.name = name;
    watched.messages = messages;
    if (watched.original == nullptr) {
        watched.original = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordingProc)));
    }
}

}  // namespace

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto found = WatchedWindows().find(window);
    if (found == WatchedWindows().end()) return DefWindowProcW(window, message, wParam, lParam);
    // Copied out before the call below, since a window destroyed while it handles this message
    // loses its map entry in the nested WM_NCDESTROY.
    const WNDPROC original = found->second.original;
    MessageLog* log = activeLog;
    const std::vector<UINT>& kinds = found->second.messages;
    bool record = log != nullptr && std::find(kinds.begin(), kinds.end(), message) != kinds.end();
    UINT code = 0;
    if (record && message == WM_NOTIFY && lParam != 0) code = reinterpret_cast<const NMHDR*>(lParam)->code;
    if (record && message == WM_NOTIFY) {
        const std::vector<UINT>& ignored = log->ignoredCodes_;
        record = std::find(ignored.begin(), ignored.end(), code) == ignored.end();
    }
    size_t index = 0;
    if (record) {
        RecordedMessage entry;
        entry.window = found->second.name;
        entry.message = message;
        entry.wParam = wParam;
        entry.code = code;
        entry.depth = log->depth_;
        // The predicate sees the entry before it is handled, so its "after" is still empty. A
        // message it rejects does not raise the depth either: what is sent from inside it counts
        // as sent from the recorded message around it.
        record = !log->ignored_ || !log->ignored_(entry);
        if (record) {
            // An index and not a pointer, because nested messages append to the same vector and
            // may move its storage. For a recorded message at depth 0 that sends another watched
            // one, the entries get depths 0 and 1, and the counter is back at 0 when the outer
            // call returns.
            index = log->entries_.size();
            log->entries_.push_back(entry);
            ++log->depth_;
        }
    }
    const LRESULT result = CallWindowProcW(original, window, message, wParam, lParam);
    // The handler may have stopped the log or ended its life, so the pointer is only compared
    // until it proves to be the active log still.
    if (record && activeLog == log) {
        --log->depth_;
        // A clear() during the handling can leave the index beyond the end of the list.
        if (log->state_ && index < log->entries_.size()) {
            // What the state callback sends is not part of the sequence.
            activeLog = nullptr;
            log->entries_[index].after = log->state_(window, message);
            activeLog = log;
        }
    }
    // WM_NCDESTROY is the last message a window gets. Windows may give the handle to a new window
    // later, which must not inherit this entry's procedure. Erasing by key also copes with an
    // entry that is already gone.
    if (message == WM_NCDESTROY) WatchedWindows().erase(window);
    return result;
}

LRESULT CALLBACK CreationHook(int code, WPARAM wParam, LPARAM lParam) {
    MessageLog* log = activeLog;
    // The hook runs before the new window receives its first message, so the log sees a dialog
    // from WM_NCCREATE on if that is among the kinds watched.
    if (code == HCBT_CREATEWND && log != nullptr && log->hook_ != nullptr) {
        HWND window = reinterpret_cast<HWND>(wParam);
        // Room for 15 characters is enough: a longer class name is cut short, but still cannot
        // equal the six characters of "#32770".
        wchar_t className[16] = {};
        GetClassNameW(window, className, 16);
        if (lstrcmpW(className, L"#32770") == 0) {
            Subclass(window, log->newDialogsName_ + " " + std::to_string(++log->newDialogs_),
                     log->newDialogsMessages_);
        }
    }
    // A nonzero result would cancel the creation, so the answer is left to the next hook.
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

MessageLog::MessageLog() {
    // A log that has stopped keeps its windows subclassed until it goes.
    if (liveLog != nullptr) ADD_FAILURE() << "a second message log while one is alive";
    liveLog = this;
    activeLog = this;
}

MessageLog::~MessageLog() {
    if (hook_ != nullptr) UnhookWindowsHookEx(hook_);
    std::map<HWND, Watched>& windows = WatchedWindows();
    for (auto it = windows.begin(); it != windows.end();) {
        const LONG_PTR ours = reinterpret_cast<LONG_PTR>(RecordingProc);
        // The original goes back only while RecordingProc is the outermost procedure. If another
        // subclass sits on top, it still holds RecordingProc's address, and writing the original
        // here would cut that subclass out; such a window keeps its entry for forwarding, with no
        // kinds left to record.
        if (IsWindow(it->first) && GetWindowLongPtrW(it->first, GWLP_WNDPROC) == ours) {
            SetWindowLongPtrW(it->first, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->second.original));
            it = windows.erase(it);
        } else if (!IsWindow(it->first)) {
            it = windows.erase(it);
        } else {
            it->second.messages.clear();
            ++it;
        }
    }
    if (activeLog == this) activeLog = nullptr;
    if (liveLog == this) liveLog = nullptr;
}

void MessageLog::stop() {
    if (activeLog == this) activeLog = nullptr;
}

void MessageLog::watch(HWND window, const std::string& name, const std::vector<UINT>& messages) {
    if (!IsWindow(window)) {
        ADD_FAILURE() << "no window to watch as \"" << name << "\"";
        return;
    }
    Subclass(window, name, messages);
}

void MessageLog::watchNewDialogs(const std::string& name, const std::vector<UINT>& messages) {
    newDialogsName_ = name;
    newDialogsMessages_ = messages;
    // One hook for this thread serves the log's whole life. A later call changes only the name and
    // the kinds, and the numbering of dialogs carries on.
    if (hook_ == nullptr) hook_ = SetWindowsHookExW(WH_CBT, CreationHook, nullptr, GetCurrentThreadId());
    if (hook_ == nullptr) ADD_FAILURE() << "the creation hook could not be set, error " << GetLastError();
}

// Like the other setters, returns a changed copy, so calls can be chained and a common entry
// reused. The flag tells a demanded 0 from a value left open: wParam(0) matches only 0.
Expect Expect::wParam(WPARAM value) const {
    Expect e = *this;
    e.hasWParam_ = true;
    e.wParam_ = value;
    return e;
}

Expect Expect::code(UINT value) const {
    Expect e = *this;
    e.hasCode_ = true;
    e.code_ = value;
    return e;
}

Expect Expect::depth(int value) const {
    Expect e = *this;
    e.hasDepth_ = true;
    e.depth_ = value;
    return e;
}

Expect Expect::after(std::string state) const {
    Expect e = *this;
    e.hasAfter_ = true;
    e.after_ = std::move(state);
    return e;
}

Expect Expect::optional() const {
    Expect e = *this;
    e.optional_ = true;
    return e;
}

bool Expect::matches(const RecordedMessage& r) const {
    return r.window == window_ && r.message == message_ && (!hasWParam_ || r.wParam == wParam_) &&
           (!hasCode_ || r.code == code_) && (!hasDepth_ || r.depth == depth_) && (!hasAfter_ || r.after == after_);
}

// Indents by two spaces for each level, as Describe() does for the recorded side, so nesting lines
// up in the table. A WM_PAINT to "canvas" with depth 1 and state "x" gives "  canvas WM_PAINT ->
// x". A depth must not be negative.
std::string Expect::describe() const {
    std::string text = hasDepth_ ? std::string(2 * static_cast<size_t>(depth_), ' ') : std::string();
    text += window_ + " " + MessageName(message_);
    if (hasWParam_) text += " wParam " + expect::Hex(wParam_, 1);
    if (hasCode_) text += " " + NotificationName(code_);
    if (hasAfter_) text += " -> " + after_;
    if (optional_) text += " (optional)";
    return text;
}

namespace {

std::string Describe(const RecordedMessage& r) {
    std::string text = std::string(2 * static_cast<size_t>(r.depth), ' ') + r.window + " " + MessageName(r.message) +
                       " wParam " + expect::Hex(r.wParam, 1);
    if (r.message == WM_NOTIFY) text += " " + NotificationName(r.code);
    if (!r.after.empty()) text += " -> " + r.after;
    return text;
}

}  // namespace

::testing::AssertionResult MessageLog::is(const std::vector<Expect>& expected) const {
    struct Row {
        bool differs;
        std::string left, right;
    };
    std::vector<Row> rows;
    bool same = true;
    const std::vector<RecordedMessage>& recorded = entries_;
    size_t i = 0, j = 0;
    while (i < expected.size() || j < recorded.size()) {
        // A match is tried before an optional entry is passed over. Expected A, optional B, C
        // against recorded A, C pairs A, leaves B blank without a mark, then pairs C. Each pass
        // moves at least one index, so the loop ends.
        if (i < expected.size() && j < recorded.size() && expected[i].matches(recorded[j])) {
            rows.push_back({false, expected[i++].describe(), Describe(recorded[j++])});
        } else if (i < expected.size() && expected[i].isOptional()) {
            rows.push_back({false, expected[i++].describe(), ""});
        } else {
            same = false;
            // One entry too many on either side: skip it alone when the two
            // sides meet again right after it.
            if (i < expected.size() && j + 1 < recorded.size() && expected[i].matches(recorded[j + 1])) {
                // Expected A, B against recorded A, X, B marks only X and then pairs B, where a
                // plain step on both sides would mark each later row as well.
                rows.push_back({true, "", Describe(recorded[j++])});
            } else if (j < recorded.size() && i + 1 < expected.size() && expected[i + 1].matches(recorded[j])) {
                rows.push_back({true, expected[i++].describe(), "(missing)"});
            } else {
                // With no match one step ahead, both sides advance, so a message replaced by
                // another takes one row; a side that has run out stays where it is.
                rows.push_back({true, i < expected.size() ? expected[i++].describe() : "(nothing more)",
                                j < recorded.size() ? Describe(recorded[j++]) : "(nothing more)"});
            }
        }
    }
    if (same) return ::testing::AssertionSuccess();
    // 8 is the length of the heading "expected", which keeps the padding below from going
    // negative.
    size_t width = 8;
    for (const Row& row : rows) width = std::max(width, row.left.size());
    std::string text = "the messages differ (! marks a difference):\n  " + std::string("expected") +
                       std::string(width - 8, ' ') + " | recorded\n";
    if (rows.empty()) text += "  (both empty)\n";
    for (const Row& row : rows) {
        text += (row.differs ? "! " : "  ") + row.left + std::string(width - row.left.size(), ' ') + " | " +
                row.right + "\n";
    }
    return ::testing::AssertionFailure() << text;
}

// Numbers from WM_USER up have a meaning of their own in each window class, so the TBM_ names here
// hold for trackbars.
std::string MessageName(UINT message) {
    static const struct {
        UINT message;
        const char* name;
    } names[] = {
        {WM_DESTROY, "WM_DESTROY"},     {WM_ENABLE, "WM_ENABLE"},         {WM_SETTEXT, "WM_SETTEXT"},
        {WM_PAINT, "WM_PAINT"},         {WM_ERASEBKGND, "WM_ERASEBKGND"}, {WM_SHOWWINDOW, "WM_SHOWWINDOW"},
        {WM_NOTIFY, "WM_NOTIFY"},       {WM_NCPAINT, "WM_NCPAINT"},       {WM_KEYDOWN, "WM_KEYDOWN"},
        {WM_KEYUP, "WM_KEYUP"},         {WM_CHAR, "WM_CHAR"},             {WM_INITDIALOG, "WM_INITDIALOG"},
        {WM_COMMAND, "WM_COMMAND"},     {WM_HSCROLL, "WM_HSCROLL"},       {WM_VSCROLL, "WM_VSCROLL"},
        {WM_MOUSEMOVE, "WM_MOUSEMOVE"}, {WM_LBUTTONDOWN, "WM_LBUTTONDOWN"}, {WM_LBUTTONUP, "WM_LBUTTONUP"},
        {WM_CAPTURECHANGED, "WM_CAPTURECHANGED"}, {WM_SETCURSOR, "WM_SETCURSOR"},
        {TBM_GETPOS, "TBM_GETPOS"},     {TBM_SETPOS, "TBM_SETPOS"},
        {TBM_SETRANGE, "TBM_SETRANGE"},
    };
    for (const auto& n : names) {
        if (n.message == message) return n.name;
    }
    return "message " + expect::Hex(message, 1);
}

// The common controls' codes are negative numbers held in a UINT. An unlisted one is printed
// signed, so 4294967291 reads "code -5".
std::string NotificationName(UINT code) {
    switch (code) {
        case static_cast<UINT>(NM_RELEASEDCAPTURE):
            return "NM_RELEASEDCAPTURE";
        case static_cast<UINT>(NM_CUSTOMDRAW):
            return "NM_CUSTOMDRAW";
        case static_cast<UINT>(NM_CLICK):
            return "NM_CLICK";
    }
    return "code " + std::to_string(static_cast<int>(code));
}
