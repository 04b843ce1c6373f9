#include <gtest/gtest.h>

#include <cstdint>

#include "palette/swatches.h"

namespace {

// The published swatch table, row by row, typed in as the independent source.
const ColourWord kSwatchTable[12][12] = {
    {0xFF000000, 0xFF151515, 0xFF2A2A2A, 0xFF3F3F3F, 0xFF545454, 0xFF696969, 0xFF7E7E7E,
     0xFF939393, 0xFFA8A8A8, 0xFFBDBDBD, 0xFFD2D2D2, 0xFFFFFFFF},
    {0xFF640000, 0xFF720000, 0xFF800000, 0xFF8E0000, 0xFF9C0000, 0xFFAA0000, 0xFFB80000,
     0xFFC60000, 0xFFD40000, 0xFFE20000, 0xFFF00000, 0xFFFF0000},
    {0xFF006400, 0xFF007200, 0xFF008000, 0xFF008E00, 0xFF009C00, 0xFF00AA00, 0xFF00B800,
     0xFF00C600, 0xFF00D400, 0xFF00E200, 0xFF00F000, 0xFF00FF00},
    {0xFF000064, 0xFF000072, 0xFF000080, 0xFF00008E, 0xFF00009C, 0xFF0000AA, 0xFF0000B8,
     0xFF0000C6, 0xFF0000D4, 0xFF0000E2, 0xFF0000F0, 0xFF0000FF},
    {0xFFC00064, 0xFFC00072, 0xFFC00080, 0xFFC0008E, 0xFFC0009C, 0xFFC000AA, 0xFFC000B8,
     0xFFC000C6, 0xFFC000D4, 0xFFC000E2, 0xFFC000F0, 0xFFC000FF},
    {0xFF0064C0, 0xFF0072C0, 0xFF0080C0, 0xFF008EC0, 0xFF009CC0, 0xFF00AAC0, 0xFF00B8C0,
     0xFF00C6C0, 0xFF00D4C0, 0xFF00E2C0, 0xFF00F0C0, 0xFF00FFC0},
    {0xFF6400C0, 0xFF7200C0, 0xFF8000C0, 0xFF8E00C0, 0xFF9C00C0, 0xFFAA00C0, 0xFFB800C0,
     0xFFC600C0, 0xFFD400C0, 0xFFE200C0, 0xFFF000C0, 0xFFFF00C0},
    {0xFF64C0C0, 0xFF72C0C0, 0xFF80C0C0, 0xFF8EC0C0, 0xFF9CC0C0, 0xFFAAC0C0, 0xFFB8C0C0,
     0xFFC6C0C0, 0xFFD4C0C0, 0xFFE2C0C0, 0xFFF0C0C0, 0xFFFFC0C0},
    {0xFFC0C064, 0xFFC0C072, 0xFFC0C080, 0xFFC0C08E, 0xFFC0C09C, 0xFFC0C0AA, 0xFFC0C0B8,
     0xFFC0C0C6, 0xFFC0C0D4, 0xFFC0C0E2, 0xFFC0C0F0, 0xFFC0C0FF},
    {0xFF906490, 0xFF907290, 0xFF908090, 0xFF908E90, 0xFF909C90, 0xFF90AA90, 0xFF90B890,
     0xFF90C690, 0xFF90D490, 0xFF90E290, 0xFF90F090, 0xFF90FF90},
    {0xFF649090, 0xFF729090, 0xFF809090, 0xFF8E9090, 0xFF9C9090, 0xFFAA9090, 0xFFB89090,
     0xFFC69090, 0xFFD49090, 0xFFE29090, 0xFFF09090, 0xFFFF9090},
    {0xFF909064, 0xFF909072, 0xFF909080, 0xFF90908E, 0xFF90909C, 0xFF9090AA, 0xFF9090B8,
     0xFF9090C6, 0xFF9090D4, 0xFF9090E2, 0xFF9090F0, 0xFF9090FF},
};

TEST(SwatchTable, EverySwatchMatchesThePublishedTable) {
    for (std::int32_t y = 0; y < kSwatchRows; ++y) {
        for (std::int32_t x = 0; x < kSwatchColumns; ++x) {
            EXPECT_EQ(SwatchColour(x, y), kSwatchTable[y][x])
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
