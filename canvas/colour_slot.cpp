/*
 * Defines the process-wide canvas handle, null until the main dialog stores it.
 */
#include "canvas/colour_slot.h"

HWND hCanvas = nullptr;
