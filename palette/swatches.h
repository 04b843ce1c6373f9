// The palette's 12 x 12 swatch table and the arithmetic of a pick.
// Platform-free.
#pragma once

#include <cstdint>

#include "platform/colour.h"

const std::int32_t kSwatchColumns = 12;
const std::int32_t kSwatchRows = 12;
const std::int32_t kCellShift = 4;  // a pick's cell is 16 pixels, whatever the control's size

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
