// The colour palette: window class "Palette_class".
#pragma once

#include "platform/platform.h"

LRESULT CALLBACK PaletteProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
