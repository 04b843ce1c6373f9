// Hooks through which the in-process tests place bitmaps in memory of their
// own and make locks fail. Nothing in the program sets them.
#pragma once

#include "platform/platform.h"

// Makes the bitmap CreateArgbBitmap and CreateBitmapFromTemplate return (null:
// the bitmap cannot be made).
typedef GpBitmap* (*BitmapFactoryForTesting)(INT width, INT height);
extern BitmapFactoryForTesting bitmapFactoryForTesting;

// True when the lock of this bitmap is to fail.
typedef bool (*LockFaultForTesting)(GpBitmap* bitmap);
extern LockFaultForTesting lockFaultForTesting;
