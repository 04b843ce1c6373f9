// "Check GDI+": the file version of the GDI+ library in a message box.
#pragma once

#include "platform/platform.h"

// Reads the fixed file version of fileName. Returns (LS << 32) | MS and, when
// textOut is given (24 code units or more), writes the four dotted numbers.
// On failure: "0.0.0.0", the last error ERROR_INVALID_DATA and
// 0x00000000FFFFFFFF.
ULONGLONG QueryFileVersion(const wchar_t* fileName, wchar_t* textOut);

// Shows the version of "Gdiplus.dll" in a box with no owner, so the dialog
// stays usable while it is open; returns when the box is closed.
void ShowGdiplusVersion();

// The text of the last report.
extern wchar_t VersionText[256];
