/*
 * Drives the stroke state through presses, moves and releases, and checks how a point is unpacked
 * from an lParam. A press sets the drawing flag and the last point, a move during a stroke returns
 * a segment from the last point and then advances it, and a release clears the flag but keeps the
 * point. One test sets each state by hand and sends it a single event; the other chains events to
 * see that the state carries over.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

#include "canvas/stroke.h"

// For EXPECT_EQ on points, which shows both in a failure. Beside the type, so
// that gtest finds them.
static bool operator==(CanvasPoint a, CanvasPoint b) { return a.x == b.x && a.y == b.y; }
static std::ostream& operator<<(std::ostream& out, CanvasPoint p) { return out << "(" << p.x << ", " << p.y << ")"; }

namespace {

// Erase calls nothing in the switch below; it stands for asking about an erase with the state left
// as it was.
enum class Event { Press, Move, Release, Erase };

struct Transition {
    const char* name;
    std::int32_t drawingBefore;
    Event event;
    CanvasPoint point;          // of a press or a move
    std::int32_t drawingAfter;
    CanvasPoint lastPointAfter;
    bool segment;               // a move gives a segment from the old last point
    bool eraseAllowed;          // asked after the event
};

TEST(StrokeState, EachEventInEachState) {
    // The two points differ in both coordinates, so the state shows which of them was kept.
    const CanvasPoint last{7, 9};
    const CanvasPoint p{120, 65535};
    const Transition table[] = {
        {"press starts a stroke", 0, Event::Press, p, 1, p, false, false},
        {"press during a stroke starts over", 1, Event::Press, p, 1, p, false, false},
        {"move without a stroke does nothing", 0, Event::Move, p, 0, last, false, true},
        {"move during a stroke draws on", 1, Event::Move, p, 1, p, true, false},
        {"release ends a stroke", 1, Event::Release, p, 0, last, false, true},
        {"release without a stroke changes nothing", 0, Event::Release, p, 0, last, false, true},
        {"erase outside a stroke", 0, Event::Erase, p, 0, last, false, true},
        {"no erase during a stroke", 1, Event::Erase, p, 1, last, false, false},
    };
    for (const Transition& t : table) {
        SCOPED_TRACE(t.name);
        StrokeState state;
        state.drawing = t.drawingBefore;
        state.lastPoint = last;
        // Stays as it is for events that return no segment, so draw is checked as false there.
        StrokeSegment segment{false, {0, 0}, {0, 0}};
        switch (t.event) {
            case Event::Press: StrokePress(state, t.point); break;
            case Event::Move: segment = StrokeMove(state, t.point); break;
            case Event::Release: StrokeRelease(state); break;
            case Event::Erase: break;
        }
        EXPECT_EQ(state.drawing, t.drawingAfter);
        EXPECT_EQ(state.lastPoint, t.lastPointAfter);
        EXPECT_EQ(segment.draw, t.segment);
        if (t.segment) {
            // The state already holds the new point by now, so the segment must carry its own copy
            // of the old one.
            EXPECT_EQ(segment.from, last);
            EXPECT_EQ(segment.to, t.point);
        }
        EXPECT_EQ(StrokeAllowsErase(state), t.eraseAllowed);
        EXPECT_EQ(StrokeInProgress(state), t.drawingAfter == 1);
    }
}

TEST(StrokeState, SegmentsChainFromEachReceivedPoint) {
    StrokeState state;
    EXPECT_FALSE(StrokeMove(state, {3, 3}).draw);  // a fresh canvas has no stroke

    StrokePress(state, {10, 20});
    const StrokeSegment first = StrokeMove(state, {60000, 21});
    const StrokeSegment second = StrokeMove(state, {11, 65535});
    EXPECT_TRUE(first.draw);
    EXPECT_EQ(first.from, (CanvasPoint{10, 20}));
    EXPECT_EQ(first.to, (CanvasPoint{60000, 21}));
    // The next segment starts at the point as received, never a clamped one.
    EXPECT_TRUE(second.draw);
    EXPECT_EQ(second.from, (CanvasPoint{60000, 21}));
    EXPECT_EQ(second.to, (CanvasPoint{11, 65535}));

    StrokeRelease(state);
    // The last point is still (11, 65535) after the release; the cleared flag alone keeps a line
    // from being drawn from there.
    EXPECT_FALSE(StrokeMove(state, {12, 12}).draw);
    StrokePress(state, {5, 5});
    const StrokeSegment restarted = StrokeMove(state, {6, 6});
    EXPECT_TRUE(restarted.draw);
    EXPECT_EQ(restarted.from, (CanvasPoint{5, 5}));
}

TEST(PointFromLParam, WordsAreZeroExtended) {
    struct Case {
        std::uintptr_t lParam;
        CanvasPoint point;
    };
    // The low word is x and the high word y: 0x0014000A gives 0x000A = 10 and 0x0014 = 20. A set
    // top bit does not make a coordinate negative: 0x8000 is 32768.
    const Case cases[] = {
        {0x00000000u, {0, 0}},
        {0x0014000Au, {10, 20}},
        {0x0000FFFFu, {65535, 0}},
        {0x80000000u, {0, 32768}},
        {0xFFFFFFFFu, {65535, 65535}},
        {0x00018000u, {32768, 1}},
    };
    for (const Case& c : cases) {
        const CanvasPoint p = PointFromLParam(c.lParam);
        EXPECT_EQ(p, c.point) << "lParam 0x" << std::hex << c.lParam;
    }
}

TEST(PointFromLParam, BitsAboveTheLowDwordAreIgnored) {
    // With a 32-bit uintptr_t the cast below would drop the upper half before the call, leaving
    // nothing to test.
    if (sizeof(std::uintptr_t) < 8) GTEST_SKIP() << "LPARAM has no upper half here";
    const std::uint64_t wide = 0xDEADBEEF0003FFFEull;
    const CanvasPoint p = PointFromLParam(static_cast<std::uintptr_t>(wide));
    EXPECT_EQ(p.x, 65534);
    EXPECT_EQ(p.y, 3);
    // A sign-extended LPARAM, as Windows hands a negative position on.
    const CanvasPoint negative = PointFromLParam(static_cast<std::uintptr_t>(std::intptr_t{-2}));
    // The low dword of -2 is 0xFFFFFFFE: 0xFFFE for x and 0xFFFF for y.
    EXPECT_EQ(negative.x, 65534);
    EXPECT_EQ(negative.y, 65535);
}

}  // namespace
