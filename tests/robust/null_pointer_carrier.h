// A carrier for the storm posted from outside, in a DLL of its own so that it
// can run in the shipped program's GUI thread. Wine carries none of the
// pointer-carrying system messages to another process with a null pointer:
// PostMessageW refuses them (ERROR_MESSAGE_SYNC_ONLY), and SendMessageTimeoutW
// copies what the pointer points at while still in the sender, so it fails
// there. The program must meet them all the same.
//
// A message hook, run once in the program's thread, makes a message-only
// window of this DLL there and is taken out again, so that the program's
// messages pay for no hook. Each request posted to that window names a
// window of the program, a message and its wParam; the carrier sends the
// window that message with lParam 0, from the program's own thread.
#pragma once

#include <windows.h>

#ifdef LINTROVE_CARRIER_BUILD
#define LINTROVE_CARRIER_API extern "C" __declspec(dllexport)
#else
#define LINTROVE_CARRIER_API extern "C" __declspec(dllimport)
#endif

// Plants the carrier in the GUI thread of another process that owns the
// window, and gives its window, or null when it did not come within waitMs
// (or, with GetLastError, when the hook could not be set).
LINTROVE_CARRIER_API HWND StartNullPointerCarrier(HWND programWindow, DWORD waitMs);

// The request to the carrier: the target window in wParam, the message in the
// low word of lParam and its wParam in the high word, so both must fit 16
// bits. False when the request cannot be made or posted.
inline bool CarryWithNullPointer(HWND carrier, HWND target, UINT message, WPARAM wParam) {
    if (message > 0xFFFF || wParam > 0xFFFF) return false;
    return PostMessageW(carrier, WM_APP, reinterpret_cast<WPARAM>(target),
                        MAKELPARAM(static_cast<WORD>(message), static_cast<WORD>(wParam))) != FALSE;
}
