// Start-up of the libraries and the window classes, and their shutdown.
#pragma once

#include "platform/platform.h"

extern HINSTANCE hInstance;
extern HCURSOR hPencilCursor;
extern HCURSOR hColorPickerCursor;
extern ULONG_PTR GdiplusToken;

// Loads Cursors\Pencil.cur and Cursors\ColorPicker.cur from the working
// directory; a missing or unreadable file leaves its class without a cursor.
void LoadClassCursors();

// Registers "Picturebox_class" and then "Palette_class".
void RegisterControlClasses();

// Runs the whole program, start-up to shutdown; the process exits with 0 after it.
void RunLintrove();
