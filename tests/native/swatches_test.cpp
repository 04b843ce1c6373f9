#include <gtest/gtest.h>

#include <cstdint>

#include "palette/swatches.h"
#include "tests/oracle/facts.h"

namespace {

TEST(SwatchTable, EverySwatchMatchesTheDocumentedTable) {
    for (std::int32_t y = 0; y < oracle::kSwatchRows; ++y) {
        for (std::int32_t x = 0; x < oracle::kSwatchColumns; ++x) {
            EXPECT_EQ(SwatchColour(x, y), oracle::kSwatchWords[y][x])
                << std::hex << "swatch (" << std::dec << x << ", " << y << ")";
        }
    }
}

TEST(PickCell, ShiftsEachCoordinateAsUnsigned) {
    struct Case {
        std::int32_t cx, cy;
        std::uint32_t column, row;
    };
    const Case cases[] = {
        {0, 0, 0, 0},
        {15, 15, 0, 0},
        {16, 15, 1, 0},
        {40, 20, 2, 1},
        {191, 191, 11, 11},
        {192, 100, 12, 6},
        {200, 200, 12, 12},
        {-1, 5, (1u << 28) - 1, 0},
        {3, -16, 0, (1u << 28) - 1},
        {INT32_MIN, 0, 1u << 27, 0},
    };
    for (const Case& c : cases) {
        const SwatchCell cell = PickCell(c.cx, c.cy);
        EXPECT_EQ(cell.column, c.column) << "cx " << c.cx;
        EXPECT_EQ(cell.row, c.row) << "cy " << c.cy;
    }
}

// A pick reads a swatch for a cell in one of the twelve rows, whatever its
// column (a column past the table reads 0, black); above or below the table it
// reads nothing. Cells as PickCell gives them for points around the palette.
TEST(PickCell, OnlyCellsInARowOfTheTableAreRead) {
    struct Case {
        std::int32_t cx, cy;
        bool read;
    };
    const Case cases[] = {
        {0, 0, true},       {191, 191, true},  {191, 0, true},     {0, 191, true},
        {192, 20, true},    {-1, 20, true},    {-40, 100, true},   {INT32_MIN, 5, true},
        {40, 192, false},   {40, -1, false},   {40, -30, false},   {200, 200, false},
        {-1, -1, false},    {40, INT32_MIN, false},
    };
    for (const Case& c : cases) {
        const SwatchCell cell = PickCell(c.cx, c.cy);
        EXPECT_EQ(PickReadsSwatchRow(cell), c.read)
            << "point (" << c.cx << ", " << c.cy << "), cell (" << cell.column << ", " << cell.row << ")";
    }
}

// Inside the client area a pick takes the block that the painting shows: the
// 12 x 12 bitmap stretched nearest-neighbour over the client area, sampled at
// pixel centres. For each client size that a display scale gives the palette
// (96, 144 at the canvas's 384, 120 and 144 DPI), the first pixel of each of
// the twelve blocks along that direction.
TEST(PickCellIn, InsideTheClientAreaPicksTheBlockShownThere) {
    struct Extent {
        std::int32_t size;
        std::int32_t starts[12];
    };
    const Extent extents[] = {
        {192, {0, 16, 32, 48, 64, 80, 96, 112, 128, 144, 160, 176}},
        {236, {0, 20, 39, 59, 79, 98, 118, 138, 157, 177, 197, 216}},
        {256, {0, 21, 43, 64, 85, 107, 128, 149, 171, 192, 213, 235}},
        {288, {0, 24, 48, 72, 96, 120, 144, 168, 192, 216, 240, 264}},
        {295, {0, 25, 49, 74, 98, 123, 147, 172, 197, 221, 246, 270}},
        {384, {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352}},
    };
    // The client sizes: square at 96 DPI and at the larger square, not square
    // at 120 DPI (256 x 236) and 144 DPI (288 x 295).
    const std::int32_t clients[][2] = {{192, 192}, {256, 236}, {288, 295}, {384, 384}};
    for (const auto& client : clients) {
        for (int axis = 0; axis < 2; ++axis) {
            const std::int32_t size = client[axis];
            const Extent* extent = nullptr;
            for (const Extent& e : extents) {
                if (e.size == size) extent = &e;
            }
            ASSERT_NE(extent, nullptr) << size;
            const std::int32_t other = client[1 - axis] / 2;  // the other coordinate well inside
            const auto along = [&](std::int32_t c) {
                const SwatchCell cell = axis == 0 ? PickCellIn(c, other, client[0], client[1])
                                                  : PickCellIn(other, c, client[0], client[1]);
                return axis == 0 ? cell.column : cell.row;
            };
            for (std::uint32_t k = 0; k < 12; ++k) {
                const std::int32_t start = extent->starts[k];
                EXPECT_EQ(along(start), k) << "client " << client[0] << " x " << client[1] << ", axis " << axis
                                           << ", first pixel " << start << " of block " << k;
                if (k > 0) {
                    EXPECT_EQ(along(start - 1), k - 1) << "client " << client[0] << " x " << client[1] << ", axis "
                                                       << axis << ", last pixel of block " << k - 1;
                }
            }
            EXPECT_EQ(along(size - 1), 11u) << "client " << client[0] << " x " << client[1] << ", axis " << axis
                                            << ", last pixel";
        }
    }
}

// At 96 DPI the palette's client area is 192 x 192, where the block shown is
// the 16-pixel cell that the shift gives: the pick is exactly as before.
TEST(PickCellIn, At192PixelsEqualsTheShiftByFour) {
    for (std::int32_t y = 0; y < 192; y += 7) {
        for (std::int32_t x = 0; x < 192; ++x) {
            const SwatchCell shifted = PickCell(x, y);
            const SwatchCell shown = PickCellIn(x, y, 192, 192);
            ASSERT_EQ(shown.column, shifted.column) << "(" << x << ", " << y << ")";
            ASSERT_EQ(shown.row, shifted.row) << "(" << x << ", " << y << ")";
        }
    }
}

// A coordinate outside the client area keeps the unsigned shift: left or right
// of the table a column past it (black), above or below a row past it (the
// slot left alone); the other coordinate, inside, still picks by the block.
// Sizes near the top of the range do not overflow.
TEST(PickCellIn, OutsideTheClientAreaKeepsTheUnsignedShift) {
    struct Case {
        std::int32_t cx, cy, width, height;
        std::uint32_t column, row;
    };
    const Case cases[] = {
        {-1, 100, 256, 236, (1u << 28) - 1, 5},
        {256, 100, 256, 236, 16, 5},
        {300, 294, 288, 295, 18, 11},
        {100, 236, 256, 236, 4, 14},
        {100, -16, 256, 236, 4, (1u << 28) - 1},
        {INT32_MIN, INT32_MIN, 288, 295, 1u << 27, 1u << 27},
        {192, 192, 192, 192, 12, 12},
        {5, 5, 0, 0, 0, 0},  // no client area: every point outside
        {INT32_MAX - 1, 0, INT32_MAX, INT32_MAX, 11, 0},
        {INT32_MAX, INT32_MAX - 1, INT32_MAX, INT32_MAX, (1u << 27) - 1, 11},
    };
    for (const Case& c : cases) {
        const SwatchCell cell = PickCellIn(c.cx, c.cy, c.width, c.height);
        EXPECT_EQ(cell.column, c.column) << "(" << c.cx << ", " << c.cy << ") in " << c.width << " x " << c.height;
        EXPECT_EQ(cell.row, c.row) << "(" << c.cx << ", " << c.cy << ") in " << c.width << " x " << c.height;
        EXPECT_EQ(PickReadsSwatchRow(cell), c.row < 12u);
    }
}

TEST(PickedColour, SwatchRgbUnderTheSliderAlpha) {
    struct Case {
        ColourWord swatch;
        std::uint32_t position;
        ColourWord expected;
    };
    const Case cases[] = {
        {0xFF800000, 64, 0xBF800000},   // (40, 20) at position 64
        {0xFF9090FF, 0, 0xFF9090FF},
        {0xFF00AAC0, 255, 0x0000AAC0},  // transparent: the canvas then erases
        {0x12345678, 128, 0x7F345678},  // the swatch's own alpha is dropped
        {0x00000000, 0, 0xFF000000},    // a column outside the table reads 0: black
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PickedColour(c.swatch, c.position), c.expected)
            << std::hex << c.swatch << " at position " << std::dec << c.position;
    }
}

}  // namespace
