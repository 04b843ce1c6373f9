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

// Everything before the dialog, in this order: hInstance (this executable),
// the class cursors, the canvas class and then the palette class, COM, the
// common controls, GDI+ (into GdiplusToken). Says whether GDI+ started; no
// other result is looked at.
bool StartLintrove();

// Everything after the dialog: GDI+ shut down (when it had started), then COM.
void EndLintrove(bool gdiplusStarted);

// Runs the whole program, start-up to shutdown: StartLintrove, the dialog
// IDD_MAIN run modally with no owner, EndLintrove. The process exits with 0
// after it.
void RunLintrove();
