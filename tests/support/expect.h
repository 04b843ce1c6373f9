// One judgement for the C++ Wine tests (tests/win32, tests/robust): a value
// seen against the value expected, reported as one kind of failure, at the
// caller's file and line, saying what was judged, where it was read (a pixel's
// or a word's coordinates), both values, and the screenshot's path when there
// is one:
//
//   EXPECT_SEEN(expected, seen, "the colour slot after a pick");
//   EXPECT_SEEN(Word(expected), Word(seen), "canvas pixel", At(x, y));
//   ExpectPixels(expected, seen, "the canvas after a stroke", caller);  // a helper passes its Caller on
//
// A test judges with GoogleTest's assertions, EXPECT_SEEN, and the support's
// checks (ExpectPixels here, dialog_checks.h). Those checks are the only
// callers of expect::Judge and expect::Fail: each takes an expect::Caller as
// its last argument, defaulted to its own caller's file and line, and passes
// it on.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include "tests/support/dialog_driver.h"
#include "tests/support/narrow.h"

namespace expect {

// The file and line to report a failure at: the test's, not a helper's.
struct Caller {
    const char* file;
    int line;
    // As a default argument these name the line that called the function.
    explicit Caller(const char* f = __builtin_FILE(), int l = __builtin_LINE()) : file(f), line(l) {}
};

// Where a judged value was read: what it is, its coordinates when it has any,
// and a screenshot of the moment when one was taken.
struct Place {
    // A text alone is a place without coordinates or screenshot.
    Place(std::string what_ = std::string(), std::string at_ = std::string(),
          std::string screenshot_ = std::string())
        : what(std::move(what_)), at(std::move(at_)), screenshot(std::move(screenshot_)) {}
    Place(const char* what_) : what(what_) {}

    std::string what;
    std::string at;          // e.g. "(12, 30)"; empty when the value has no coordinates
    std::string screenshot;  // a path; empty when there is none
};

inline std::string At(int x, int y) { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }

// The one hexadecimal form of the tests' messages: "0x", then the value in
// upper-case digits, at least `digits` of them (0x%08X for a colour word, the
// default; 1 for as many as the value needs, as for a wParam or a message).
inline std::string Hex(std::uint64_t value, int digits = 8) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%0*llX", digits, static_cast<unsigned long long>(value));
    return text;
}

// A 32-bit word (a colour word, a packed version) shown in hexadecimal.
struct Word {
    std::uint32_t value;
    explicit Word(std::uint32_t v) : value(v) {}
    bool operator==(const Word& o) const { return value == o.value; }
};

inline std::string Shown(const Word& word) { return Hex(word.value); }
inline std::string Shown(const std::wstring& text) { return "\"" + Narrow(text) + "\""; }
inline std::string Shown(const wchar_t* text) { return Shown(std::wstring(text)); }
template <class T>
std::string Shown(const T& value) {
    return ::testing::PrintToString(value);
}

// The one failure: "<what> at <at>: expected <E>, seen <S> (screenshot: <path>)".
inline void Fail(const Caller& caller, const Place& place, const std::string& expected, const std::string& seen) {
    std::string text = place.what.empty() ? std::string("the value") : place.what;
    if (!place.at.empty()) text += " at " + place.at;
    text += ": expected " + expected + ", seen " + seen;
    if (!place.screenshot.empty()) text += " (screenshot: " + place.screenshot + ")";
    ADD_FAILURE_AT(caller.file, caller.line) << text;
}

template <class E, class S>
bool Judge(const Caller& caller, const E& expected, const S& seen, const Place& place) {
    if (expected == seen) return true;
    Fail(caller, place, Shown(expected), Shown(seen));
    return false;
}

// Pixels judged one by one: each that differs (the first few of them) is a
// failure at its coordinates, and a last one counts the rest.
inline bool ExpectPixels(const Pixels& expected, const Pixels& seen, const std::string& what,
                         const Caller& caller = Caller()) {
    if (!Judge(caller, At(expected.width, expected.height), At(seen.width, seen.height), what + ", its size")) {
        return false;
    }
    const std::size_t shown = 5;
    std::size_t wrong = 0;
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            if (expected.at(x, y) == seen.at(x, y)) continue;
            if (wrong++ < shown) {
                Fail(caller, Place(what + ", pixel", At(x, y)), Shown(Word(expected.at(x, y))), Shown(Word(seen.at(x, y))));
            }
        }
    }
    if (wrong > shown) {
        Fail(caller, Place(what), "every pixel as above", std::to_string(wrong) + " pixels wrong, the first " +
                                                               std::to_string(shown) + " of them above");
    }
    return wrong == 0;
}

}  // namespace expect

// EXPECT_SEEN(expected, seen, what [, at [, screenshot]]): true when they agree.
#define EXPECT_SEEN(expected, seen, ...) \
    ::expect::Judge(::expect::Caller(__FILE__, __LINE__), (expected), (seen), ::expect::Place(__VA_ARGS__))
