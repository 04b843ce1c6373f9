// The alpha slider, dialog item IDC_ALPHATRACK, whose position gives the alpha
// of the drawing colour (the alpha rule, platform/colour.h). It belongs to the
// main dialog's "Alpha" group, which stores its handle at WM_INITDIALOG and
// reads it at every preset, scroll and release; it is declared here, with the
// palette, because a pick reads it too and the palette may use nothing above it.
#pragma once

#include <cstdint>

#include "platform/platform.h"

extern HWND hTrackbar;

// The slider's position, 0 at the top.
inline std::uint32_t SliderPosition(HWND trackbar) {
    return static_cast<std::uint32_t>(SendMessageW(trackbar, TBM_GETPOS, 0, 0));
}
