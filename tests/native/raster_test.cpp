/*
 * Draws lines and single pixels over a buffer of known words and finds from the words that differ
 * which pixels were touched. A test builds a CanarySurface, calls the raster functions on it, and
 * compares the changed positions with points written by hand, given by a second drawing or
 * computed by the closed-form line model. The positions are kept as sets, so the tests settle
 * which pixels are written, not in what order or how often.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "raster/raster.h"
#include "tests/oracle/line_model.h"

namespace {

using line_model::Point;
using PointSet = std::set<Point>;

// A surface over a buffer of canary words with guard words on both sides, so
// that every word a call changes, inside the surface or not, can be found.
class CanarySurface {
public:
    static constexpr std::size_t kGuardWords = 16;

    CanarySurface(std::int32_t width, std::int32_t height, std::int32_t strideWords,
                  ColourWord avoid = 0)
        : width_(width), height_(height), strideWords_(strideWords),
          words_(2 * kGuardWords + static_cast<std::size_t>(strideWords) *
                                       static_cast<std::size_t>(height)) {
        for (std::size_t i = 0; i < words_.size(); ++i) {
            // The multiplier is odd, so its products modulo 2^32 differ for each index and no two
            // words of the fill are alike before the avoid step.
            ColourWord c = 0xA5000000u ^ static_cast<ColourWord>(i * 0x9E3779B1u);
            // A word that already held the drawn colour would look untouched after the write, so
            // its lowest bit is flipped.
            if (c == avoid) c ^= 1u;
            words_[i] = c;
        }
        // Copied once the fill is complete, as the baseline for Changed(). Writes through at() go
        // to words_ alone and so count as changes too.
        canary_ = words_;
    }

    // Surface wants its stride in bytes, hence the factor 4. It points into words_, so the canvas
    // must outlive it.
    Surface surface() { return Surface{width_, height_, strideWords_ * 4, scan0()}; }
    void* scan0() { return words_.data() + kGuardWords; }
    std::int32_t stride() const { return strideWords_ * 4; }
    // Rows lie strideWords_ apart, not width_, so padding columns can be reached as well. Neither
    // x nor y is checked.
    ColourWord& at(std::int32_t x, std::int32_t y) {
        return words_[kGuardWords + static_cast<std::size_t>(y) * strideWords_ + x];
    }
    ColourWord canaryAt(std::int32_t x, std::int32_t y) const {
        return canary_[kGuardWords + static_cast<std::size_t>(y) * strideWords_ + x];
    }

    // Every changed word as a pixel position; a changed guard word shows as a
    // point with a negative row, so it can never match an expected pixel.
    PointSet Changed() const {
        PointSet changed;
        for (std::size_t i = 0; i < words_.size(); ++i) {
            if (words_[i] == canary_[i]) continue;
            if (i < kGuardWords || i >= words_.size() - kGuardWords) {
                // The raw index as the column keeps different guard words apart in the set and
                // tells where the stray write went.
                changed.insert(Point{static_cast<std::int32_t>(i), -1});
                continue;
            }
            // With a stride of 8 words, index 31 is offset 15, which is column 7 of row 1.
            // Dividing by the stride, not the width, makes a write into the padding show as a
            // column at or past the width.
            const std::size_t offset = i - kGuardWords;
            changed.insert(Point{static_cast<std::int32_t>(offset % strideWords_),
                                 static_cast<std::int32_t>(offset / strideWords_)});
        }
        return changed;
    }

    // The changed words that do not hold colour, as "word I: 0x... " items;
    // empty when every changed word holds it.
    std::string ChangedWordsNotHolding(ColourWord colour) const {
        std::ostringstream out;
        for (std::size_t i = 0; i < words_.size(); ++i) {
            // Guard and padding words are looked at too. The index printed counts from the start
            // of the buffer, so pixel (0,0) is word 16.
            if (words_[i] != canary_[i] && words_[i] != colour) out << "word " << i << ": 0x" << std::hex << words_[i] << std::dec << " ";
        }
        return out.str();
    }

private:
    std::int32_t width_;
    std::int32_t height_;
    std::int32_t strideWords_;
    std::vector<ColourWord> words_;
    std::vector<ColourWord> canary_;
};

// A set iterates in sorted order, so equal sets give equal text, and a failed comparison prints
// the points themselves.
std::string Describe(const PointSet& points) {
    std::ostringstream out;
    for (const Point& p : points) out << "(" << p.x << "," << p.y << ") ";
    return out.str();
}

// Its four bytes all differ, so a store with swapped or missing bytes cannot pass for it.
const ColourWord kInk = 0xFF112233u;

// The points in expected are listed from start to end for the reader; the test puts them in a set,
// which drops that order.
struct LineCase {
    const char* name;
    std::int32_t width, height;
    std::int32_t x0, y0, x1, y1;
    std::vector<Point> expected;
};

// Both ends are included; yFrom above yTo gives no points.
std::vector<Point> Column(std::int32_t x, std::int32_t yFrom, std::int32_t yTo) {
    std::vector<Point> points;
    for (std::int32_t y = yFrom; y <= yTo; ++y) points.push_back(Point{x, y});
    return points;
}

TEST(RasterLine, WritesExactlyThePixelsOfEachLine) {
    // The line (0,0)-(2,1) passes column 1 at y = 0.5: forwards it takes row 1, reversed row 0. A
    // tie thus goes away from the start, and the two directions write different pixels. In the
    // last rows each end is clamped by itself: (400,500) becomes (383,382) on a 384 x 383 surface.
    const LineCase cases[] = {
        {"single point", 8, 8, 3, 4, 3, 4, {{3, 4}}},
        {"leftwards row", 8, 8, 5, 7, 1, 7, {{5, 7}, {4, 7}, {3, 7}, {2, 7}, {1, 7}}},
        {"diagonal", 8, 8, 0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {"shallow", 8, 8, 0, 0, 4, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}}},
        {"shallow reversed", 8, 8, 4, 1, 0, 0, {{4, 1}, {3, 1}, {2, 0}, {1, 0}, {0, 0}}},
        {"half step forwards", 8, 8, 0, 0, 2, 1, {{0, 0}, {1, 1}, {2, 1}}},
        {"half step reversed", 8, 8, 2, 1, 0, 0, {{2, 1}, {1, 0}, {0, 0}}},
        {"steep", 8, 8, 0, 0, 1, 2, {{0, 0}, {1, 1}, {1, 2}}},
        {"left of the surface runs down column 0", 384, 383, -5, 10, -5, 20, Column(0, 10, 20)},
        {"point beyond both edges clamps to the corner", 384, 383, 400, 500, 400, 500,
         {{383, 382}}},
        {"one-pixel surface", 1, 1, -7, 9, 12, -3, {{0, 0}}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        CanarySurface canvas(c.width, c.height, c.width, kInk);
        RasterLine(canvas.surface(), c.x0, c.y0, c.x1, c.y1, kInk);
        const PointSet expected(c.expected.begin(), c.expected.end());
        EXPECT_EQ(Describe(canvas.Changed()), Describe(expected));
        // The set comparison sees only that a word changed; this one sees that it became the ink.
        EXPECT_EQ(canvas.ChangedWordsNotHolding(kInk), "");
    }
}

TEST(RasterLine, EndPastTheEdgeIsDrawnToTheClampedEndWithItsNewSlope) {
    CanarySurface clamped(384, 383, 384, kInk);
    RasterLine(clamped.surface(), 10, 10, 500, 20, kInk);
    CanarySurface direct(384, 383, 384, kInk);
    RasterLine(direct.surface(), 10, 10, 383, 20, kInk);

    const PointSet written = clamped.Changed();
    // One pixel for each column from 10 to 383: 383 - 10 + 1 = 374.
    EXPECT_EQ(written.size(), 374u);
    EXPECT_EQ(written, direct.Changed());
    // Tells clamping from clipping: the line to (500,20), merely cut at the edge, would pass
    // column 383 near row 10 + 373 * 10 / 490, about 17.6, and not reach row 20.
    EXPECT_EQ(written.count(Point{383, 20}), 1u);
}

TEST(RasterLine, ReplacesWholeWordsIncludingAlphaZero) {
    CanarySurface canvas(4, 2, 4);
    // An opaque and a half-transparent word lie under the line, so any blending with the old
    // contents would show in the result.
    canvas.at(1, 1) = 0xFFFFFFFFu;
    canvas.at(2, 1) = 0x80123456u;
    RasterLine(canvas.surface(), 0, 1, 3, 1, 0x00ABCDEFu);
    for (std::int32_t x = 0; x < 4; ++x) EXPECT_EQ(canvas.at(x, 1), 0x00ABCDEFu) << "x=" << x;
    // A word of 0 must be stored like any other colour, not taken as nothing to draw.
    RasterLine(canvas.surface(), 0, 0, 3, 0, 0u);
    for (std::int32_t x = 0; x < 4; ++x) EXPECT_EQ(canvas.at(x, 0), 0u) << "x=" << x;
}

TEST(RasterLine, PaddedStrideLeavesThePaddingAlone) {
    // 5 pixels a row, 8 words of stride: columns 5..7 of each row are padding.
    CanarySurface canvas(5, 4, 8, kInk);
    RasterLine(canvas.surface(), -20, -20, 40, 40, kInk);  // clamped to the diagonal (0,0)-(4,3)
    RasterLine(canvas.surface(), 99, 2, -99, 2, kInk);     // the whole of row 2
    const std::vector<Point> diagonal = line_model::LinePixels(5, 4, 0, 0, 4, 3);
    PointSet expected(diagonal.begin(), diagonal.end());
    for (std::int32_t x = 0; x < 5; ++x) expected.insert(Point{x, 2});
    EXPECT_EQ(Describe(canvas.Changed()), Describe(expected));
}

TEST(RasterLine, StrideShorterThanTheRowSkipsColumnsPastIt) {
    // 6 columns but a stride of 4 words: only columns 0..3 are stored, and the
    // skipped ones must not land in the next row either.
    CanarySurface canvas(6, 3, 4, kInk);
    RasterLine(canvas.surface(), 0, 1, 5, 1, kInk);
    // Without the skip, column 5 of row 1 would be word 9, which is column 1 of row 2, and column
    // 5 of row 2 would be word 13, past the 12 stored words and in the guard.
    RasterLine(canvas.surface(), 5, 0, 5, 2, kInk);  // wholly in an unstored column
    EXPECT_EQ(Describe(canvas.Changed()), Describe(PointSet{{0, 1}, {1, 1}, {2, 1}, {3, 1}}));
}

TEST(RasterLine, EmptySurfacesWriteNothing) {
    // Width, height and stride in words. The 0 x 5 surface still has five words of rows in which a
    // stray write would show; the two without rows have guard words only.
    const std::int32_t sizes[][3] = {{0, 5, 1}, {5, 0, 5}, {0, 0, 1}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size[0] << " x " << size[1]);
        CanarySurface canvas(size[0], size[1], size[2], kInk);
        RasterLine(canvas.surface(), 0, 0, 3, 3, kInk);
        RasterLine(canvas.surface(), -1, -1, -1, -1, kInk);
        EXPECT_EQ(Describe(canvas.Changed()), "");
    }
}

TEST(PixelAccess, ColumnTestBoundsByStrideOnly) {
    // 4 pixels a row, stride 16 bytes: column 4 starts where row 1 begins.
    CanarySurface canvas(4, 3, 4);
    // The words that a missing column test would read: (4,0) has the same address as (0,1), and
    // (-1,1) the same as (3,0).
    const ColourWord rowOneStart = canvas.at(0, 1);
    const ColourWord rowZeroEnd = canvas.at(3, 0);

    WritePixel(4, 0, canvas.scan0(), canvas.stride(), kInk);
    // As an unsigned 32-bit offset 4 * -1 is 0xFFFFFFFC, far above the stride, so one comparison
    // turns away both sides.
    WritePixel(-1, 1, canvas.scan0(), canvas.stride(), kInk);
    EXPECT_EQ(Describe(canvas.Changed()), "");

    EXPECT_EQ(ReadPixel(4, 0, canvas.scan0(), canvas.stride()), 0u) << std::hex << rowOneStart;
    EXPECT_EQ(ReadPixel(-1, 1, canvas.scan0(), canvas.stride()), 0u) << std::hex << rowZeroEnd;
    EXPECT_EQ(ReadPixel(3, 2, canvas.scan0(), canvas.stride()), canvas.canaryAt(3, 2));

    WritePixel(3, 2, canvas.scan0(), canvas.stride(), 0u);
    EXPECT_EQ(ReadPixel(3, 2, canvas.scan0(), canvas.stride()), 0u);
    // A refused column also reads as 0, so the changed word is the proof that the store took
    // place.
    EXPECT_EQ(Describe(canvas.Changed()), Describe(PointSet{{3, 2}}));
}

TEST(PixelAccess, ColumnWhoseByteOffsetWrapsStaysInsideTheRow) {
    // 4 * x is taken as a 32-bit byte offset, so these columns pass the column
    // test; the store must land at that offset in the row, as on the 32-bit
    // target, and not gigabytes away.
    struct Case {
        std::int32_t column;
        std::int32_t landsAt;
    };
    // For the first, 4 * (2^30 + 1) is 2^32 + 4, which wraps to byte 4, column 1. The minimum
    // wraps to 0, and the last to byte 12, column 3.
    const Case cases[] = {
        {(1 << 30) + 1, 1},
        {std::numeric_limits<std::int32_t>::min(), 0},
        {-(1 << 30) + 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "column " << c.column);
        CanarySurface canvas(4, 3, 4);
        WritePixel(c.column, 2, canvas.scan0(), canvas.stride(), kInk);
        EXPECT_EQ(Describe(canvas.Changed()), Describe(PointSet{{c.landsAt, 2}}));
        EXPECT_EQ(ReadPixel(c.column, 2, canvas.scan0(), canvas.stride()), kInk);
    }
}

// Many seeded lines on random surfaces, each compared with the closed form.
TEST(RasterLine, MatchesTheClosedFormOnRandomSurfaces) {
    // The fixed seed repeats the run with the same standard library; another library's
    // distributions may draw other cases, so the trace below prints all that is needed to rebuild
    // one.
    std::mt19937 random(20240611u);
    auto uniform = [&random](std::int32_t lo, std::int32_t hi) {
        return std::uniform_int_distribution<std::int32_t>(lo, hi)(random);
    };
    for (int surfaceIndex = 0; surfaceIndex < 400; ++surfaceIndex) {
        std::int32_t width = uniform(1, 48);
        std::int32_t height = uniform(1, 48);
        // One surface in five is a single column and one in five a single row. The short strides
        // come every seventh surface, so they meet these shapes too.
        switch (surfaceIndex % 5) {
            case 0: width = 1; break;
            case 1: height = 1; break;
            default: break;
        }
        // Mostly exact or padded strides, now and then one short of the row.
        const std::int32_t strideWords =
            surfaceIndex % 7 == 6 ? uniform(1, width) : width + uniform(0, 6);
        for (int lineIndex = 0; lineIndex < 10; ++lineIndex) {
            // Seven draws in ten lie on the surface and one in ten around it. The other two reach
            // out to the 32-bit limits, where the difference of two unclamped coordinates can
            // overflow.
            auto coordinate = [&](std::int32_t limit) {
                switch (uniform(0, 9)) {
                    case 0: return uniform(std::numeric_limits<std::int32_t>::min(), -1);
                    case 1: return uniform(limit, std::numeric_limits<std::int32_t>::max());
                    case 2: return uniform(-3 * limit - 3, 4 * limit + 3);
                    default: return uniform(0, limit - 1);
                }
            };
            const std::int32_t x0 = coordinate(width), y0 = coordinate(height);
            const std::int32_t x1 = coordinate(width), y1 = coordinate(height);
            const ColourWord colour = static_cast<ColourWord>(random());
            SCOPED_TRACE(testing::Message() << width << " x " << height << " stride "
                                            << strideWords * 4 << ": (" << x0 << "," << y0
                                            << ")->(" << x1 << "," << y1 << ")");

            CanarySurface canvas(width, height, strideWords, colour);
            RasterLine(canvas.surface(), x0, y0, x1, y1, colour);

            const std::vector<Point> line = line_model::LinePixels(width, height, x0, y0, x1, y1);
            const PointSet all(line.begin(), line.end());
            // The set would silently swallow a pixel the model gave twice, so the model itself is
            // checked before it serves as the measure.
            ASSERT_EQ(all.size(), line.size()) << "the closed form repeats a pixel";
            PointSet stored;
            for (const Point& p : line) {
                // With a short stride the line may cross columns that have no storage; those are
                // not expected in the buffer.
                if (line_model::StoredColumn(p.x, strideWords * 4)) stored.insert(p);
            }
            ASSERT_EQ(Describe(canvas.Changed()), Describe(stored));
            ASSERT_EQ(canvas.ChangedWordsNotHolding(colour), "");
        }
    }
}

}  // namespace
