#include "app/alpha.h"

#include "res/resource.h"

// "75%", "50%" and "25%" show one more than the alpha they store (192 at
// position 64 stores 191): the number shown is the button's, the alpha the slider's.
const AlphaPreset AlphaPresets[5] = {
    {IDC_OPQ, 255, 0},
    {IDC_75PCT, 192, 64},
    {IDC_50PCT, 128, 128},
    {IDC_25PCT, 64, 192},
    {IDC_TRNS, 0, 255},
};

const AlphaPreset* FindAlphaPreset(int id) {
    for (const AlphaPreset& preset : AlphaPresets) {
        if (preset.id == id) return &preset;
    }
    return nullptr;
}
