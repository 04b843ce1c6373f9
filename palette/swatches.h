// The palette's 12 x 12 swatch table and the arithmetic of a pick.
// Platform-free.
#pragma once

#include <cstdint>

#include "platform/colour.h"

const std::int32_t kSwatchColumns = 12;
const std::int32_t kSwatchRows = 12;
const std::int32_t kCellShift = 4;  // a pick outside the client area: 16 pixels a cell

// The opaque colour of swatch (x, y), x and y from 0 to 11.
ColourWord SwatchColour(std::int32_t x, std::int32_t y);

struct SwatchCell {
    std::uint32_t column;
    std::uint32_t row;
};

// The cell under a client point: each coordinate shifted right by 4 as an
// unsigned value, so -1 gives 2^28 - 1 rather than 0 or -1.
inline SwatchCell PickCell(std::int32_t cx, std::int32_t cy) {
    return SwatchCell{static_cast<std::uint32_t>(cx) >> kCellShift,
                      static_cast<std::uint32_t>(cy) >> kCellShift};
}

// The cell under a client point of a palette whose client area is width x
// height. A coordinate inside the client area gives the cell that painting
// shows there: the 12 x 12 bitmap stretched nearest-neighbour over the client
// area, sampled at pixel centres, so pixel c of size pixels shows cell
// floor((2c + 1) * 12 / (2 * size)). A coordinate outside it (or a client area
// of no pixels in that direction) keeps the unsigned shift of PickCell, so a
// point left or right of the table still gives a column past it and one above
// or below a row past it. At 192 x 192 both rules give the same cell.
inline std::uint32_t CellAlong(std::int32_t c, std::int32_t size, std::int32_t cells) {
    if (c < 0 || c >= size) return static_cast<std::uint32_t>(c) >> kCellShift;
    // In 64 bits: (2c + 1) * 12 overflows 32 bits for sizes past 2^27.
    const std::int64_t along = (2 * static_cast<std::int64_t>(c) + 1) * cells;
    return static_cast<std::uint32_t>(along / (2 * static_cast<std::int64_t>(size)));
}

inline SwatchCell PickCellIn(std::int32_t cx, std::int32_t cy, std::int32_t width, std::int32_t height) {
    return SwatchCell{CellAlong(cx, width, kSwatchColumns), CellAlong(cy, height, kSwatchRows)};
}

// Whether a pick at this cell reads the swatch bitmap: only a row of the table
// has pixels to read, so a cell above or below it leaves the colour slot as it
// was. The column is not bounded here: ReadPixel gives 0 for a column past the
// bitmap's rows of 12, so a pick left or right of the table stores black.
inline bool PickReadsSwatchRow(SwatchCell cell) {
    return cell.row < static_cast<std::uint32_t>(kSwatchRows);
}

// The swatch's red, green and blue under the alpha of slider position p: the
// alpha rule of the "Alpha" group.
inline ColourWord PickedColour(ColourWord swatch, std::uint32_t position) {
    return WithAlpha(swatch, AlphaFromPosition(position));
}
