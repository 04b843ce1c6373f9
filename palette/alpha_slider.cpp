/*
 * Defines the process-wide slider handle, null until the main dialog stores it.
 */
#include "palette/alpha_slider.h"

HWND hTrackbar = nullptr;
