// The alpha rule of the "Alpha" group: alpha = 255 - slider position.
// Platform-free.
#pragma once

#include <cstdint>

#include "platform/colour.h"

inline std::uint32_t AlphaFromPosition(std::uint32_t position) { return 255u - position; }

// The colour word with its alpha byte replaced; red, green and blue kept.
inline ColourWord WithAlpha(ColourWord colour, std::uint32_t alpha) {
    return (alpha << 24) | (colour & kRgbMask);
}

struct AlphaPreset {
    int id;                  // the button's control id
    int numberShown;         // what the alpha field shows after the button
    std::uint32_t position;  // where the slider goes
};

// The five presets, top to bottom as on screen: OPQ, 75%, 50%, 25%, TRNS.
extern const AlphaPreset AlphaPresets[5];

// The preset of a button id, or null for an id that is not a preset.
const AlphaPreset* FindAlphaPreset(int id);
