// The drawing canvas: window class "Picturebox_class".
#pragma once

#include "platform/platform.h"

LRESULT CALLBACK CanvasProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
