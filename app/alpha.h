// The presets of the "Alpha" group. The alpha rule they and the slider follow
// (AlphaFromPosition, WithAlpha) is in platform/colour.h, since the palette's
// pick applies it too. Platform-free.
#pragma once

#include <cstdint>

#include "platform/colour.h"

struct AlphaPreset {
    int id;                  // the button's control id
    int numberShown;         // what the alpha field shows after the button
    std::uint32_t position;  // where the slider goes
};

// The five presets, top to bottom as on screen: OPQ, 75%, 50%, 25%, TRNS.
extern const AlphaPreset AlphaPresets[5];

// The preset of a button id, or null for an id that is not a preset.
const AlphaPreset* FindAlphaPreset(int id);
