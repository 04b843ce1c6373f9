/*
 * Holds the shared window handles, both null at program start.
 */
#include "platform/shared_handles.h"

HWND hCanvas = nullptr;
HWND hTrackbar = nullptr;
