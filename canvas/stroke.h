// The canvas's stroke state machine and the point arithmetic of its mouse
// messages. Platform-free: CanvasProc joins it to the window and the bitmap.
#pragma once

#include <cstdint>

struct CanvasPoint {
    std::int32_t x;
    std::int32_t y;
};

// A mouse message's point: the low and high 16-bit words of its LPARAM, each
// zero-extended (0 .. 65535), never sign-extended.
inline CanvasPoint PointFromLParam(std::uintptr_t lParam) {
    return CanvasPoint{static_cast<std::int32_t>(lParam & 0xFFFFu),
                       static_cast<std::int32_t>((lParam >> 16) & 0xFFFFu)};
}

inline bool PointInside(CanvasPoint p, std::int32_t width, std::int32_t height) {
    return p.x >= 0 && p.y >= 0 && p.x < width && p.y < height;
}

struct StrokeState {
    std::int32_t drawing = 0;  // 1 while a stroke is in progress
    CanvasPoint lastPoint = {0, 0};
};

// A press starts a stroke from its point, whatever the state.
inline void StrokePress(StrokeState& s, CanvasPoint p) {
    s.lastPoint = p;
    s.drawing = 1;
}

struct StrokeSegment {
    bool draw;  // false when no stroke is in progress
    CanvasPoint from;
    CanvasPoint to;
};

// A move during a stroke gives the segment from the last point to this one and
// remembers this point as received (unclamped); without a stroke it gives none.
inline StrokeSegment StrokeMove(StrokeState& s, CanvasPoint p) {
    if (s.drawing != 1) return StrokeSegment{false, p, p};
    StrokeSegment segment{true, s.lastPoint, p};
    s.lastPoint = p;
    return segment;
}

// A release ends any stroke.
inline void StrokeRelease(StrokeState& s) { s.drawing = 0; }

// From a press until a release reaches the canvas; the cursor stays confined
// that long.
inline bool StrokeInProgress(const StrokeState& s) { return s.drawing == 1; }

// The background is erased only outside a stroke: during one, each repaint
// composites the bitmap over what the screen already shows.
inline bool StrokeAllowsErase(const StrokeState& s) { return !StrokeInProgress(s); }
