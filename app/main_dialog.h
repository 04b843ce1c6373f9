// The main dialog, IDD_MAIN, and its "Alpha" group.
#pragma once

#include "platform/platform.h"

INT_PTR CALLBACK MainDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Gives the colour slot the alpha of the slider's position.
void ApplyAlpha();
// A preset button: its number in the field, its position on the slider, then
// ApplyAlpha. An id that is no preset's (FindAlphaPreset) does nothing.
void ApplyPreset(HWND dialog, int id);
// The field follows the slider; the colour slot waits for the release.
void ShowSliderAlpha(HWND dialog);
