// The windows that several parts of the dialog reach: the canvas, whose first
// extra window value is the colour slot, and the alpha slider.
#pragma once

#include "platform/platform.h"

extern HWND hCanvas;
extern HWND hTrackbar;

// The colour slot: the current drawing colour, at index 0 of the canvas window.
inline ColourWord ReadColourSlot(HWND canvas) {
    return static_cast<ColourWord>(GetWindowLongW(canvas, 0));
}
inline void WriteColourSlot(HWND canvas, ColourWord colour) {
    SetWindowLongW(canvas, 0, static_cast<LONG>(colour));
}

// The slider's position, 0 at the top.
inline std::uint32_t SliderPosition(HWND trackbar) {
    return static_cast<std::uint32_t>(SendMessageW(trackbar, TBM_GETPOS, 0, 0));
}
