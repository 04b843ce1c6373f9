// The colour slot: the current drawing colour, a colour word kept as the first
// extra window value (index 0) of the canvas window. The canvas writes it at
// creation and reads it at every press and move; the main dialog stores the
// canvas's handle at WM_INITDIALOG and rewrites the slot's alpha; the palette
// writes a picked colour into it.
#pragma once

#include "platform/platform.h"

// The canvas window, dialog item IDC_CANVAS, as the main dialog stores it.
extern HWND hCanvas;

inline ColourWord ReadColourSlot(HWND canvas) {
    return static_cast<ColourWord>(GetWindowLongW(canvas, 0));
}
inline void WriteColourSlot(HWND canvas, ColourWord colour) {
    SetWindowLongW(canvas, 0, static_cast<LONG>(colour));
}
