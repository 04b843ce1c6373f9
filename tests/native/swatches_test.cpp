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
