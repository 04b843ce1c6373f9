// A recorder of the messages that windows of this thread receive, for tests
// whose behaviour is the messages sent or not sent, in the manner of Wine's
// message-sequence tests: the windows concerned are subclassed, each message
// of the kinds watched is recorded in the order it reaches its window (window,
// message, wParam, a notification's code, how deep inside other recorded
// messages it came), and the log is compared with an expected list whose
// entries may be optional or leave parts unchecked. A mismatch prints the
// expected and the recorded lists side by side.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

// One message as it reached its window.
struct RecordedMessage {
    std::string window;  // the name the window was watched under
    UINT message = 0;
    WPARAM wParam = 0;
    UINT code = 0;       // for WM_NOTIFY: the header's code (0 when lParam is null)
    int depth = 0;       // how many recorded messages were being handled when it came
    std::string after;   // what the log's state callback said once it had been handled
};

// One entry of an expected sequence: a window and a message, and what else the
// entry names (anything not named matches any value).
class Expect {
public:
    Expect(std::string window, UINT message) : window_(std::move(window)), message_(message) {}

    Expect wParam(WPARAM value) const;
    Expect code(UINT value) const;   // a WM_NOTIFY's code
    Expect depth(int value) const;   // 0: not inside another recorded message
    Expect after(std::string state) const;
    Expect optional() const;         // may be absent from the log

    bool matches(const RecordedMessage& recorded) const;
    bool isOptional() const { return optional_; }
    std::string describe() const;

private:
    std::string window_;
    UINT message_;
    bool hasWParam_ = false, hasCode_ = false, hasDepth_ = false, hasAfter_ = false, optional_ = false;
    WPARAM wParam_ = 0;
    UINT code_ = 0;
    int depth_ = 0;
    std::string after_;
};

// Records from its making until it stops or goes; one log at a time per
// process. Every window it subclassed gets its own procedure back when the
// log goes.
class MessageLog {
public:
    MessageLog();
    ~MessageLog();
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;

    // Records the given messages as they reach the window.
    void watch(HWND window, const std::string& name, const std::vector<UINT>& messages);
    // Dialog boxes (class "#32770", message boxes included) that this thread
    // creates from now on are watched too, named "NAME 1", "NAME 2", ... in
    // the order they are made.
    void watchNewDialogs(const std::string& name, const std::vector<UINT>& messages);
    // Called after each recorded message has been handled, with its window
    // and message; what it returns is kept as the entry's "after".
    void stateAfter(std::function<std::string(HWND, UINT)> state) { state_ = std::move(state); }
    // WM_NOTIFY messages with these codes are not recorded (the common
    // controls' NM_CUSTOMDRAW at every paint, say).
    void ignoreNotifications(const std::vector<UINT>& codes) { ignoredCodes_ = codes; }
    // Messages for which the predicate holds are not recorded.
    void ignore(std::function<bool(const RecordedMessage&)> predicate) { ignored_ = std::move(predicate); }

    void clear() { entries_.clear(); }
    // Records nothing more (the test reads state back by messages next); the
    // entries stay.
    void stop();
    const std::vector<RecordedMessage>& entries() const { return entries_; }

    // Whether the log is the expected sequence, in order, every entry that is
    // not optional present and nothing else recorded.
    ::testing::AssertionResult is(const std::vector<Expect>& expected) const;

private:
    friend LRESULT CALLBACK RecordingProc(HWND, UINT, WPARAM, LPARAM);
    friend LRESULT CALLBACK CreationHook(int, WPARAM, LPARAM);

    std::vector<RecordedMessage> entries_;
    std::function<std::string(HWND, UINT)> state_;
    std::vector<UINT> ignoredCodes_;
    std::function<bool(const RecordedMessage&)> ignored_;
    int depth_ = 0;
    HHOOK hook_ = nullptr;
    std::string newDialogsName_;
    std::vector<UINT> newDialogsMessages_;
    int newDialogs_ = 0;
};

// The name of a message or a notification code, or its number.
std::string MessageName(UINT message);
std::string NotificationName(UINT code);
