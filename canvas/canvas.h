// The drawing canvas: window class "Picturebox_class".
#pragma once

#include "platform/platform.h"

// Erase and paint always cover this rectangle, whatever the client size.
const INT kPaintWidth = 384;
const INT kPaintHeight = 384;

LRESULT CALLBACK CanvasProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
