// Bitmaps whose pixels sit against inaccessible pages, made in place of GDI+'s
// own when the program asks for its canvas and palette bitmaps (through the
// import table: MakeBitmapsWith), so that any read or write a little past
// either end of a bitmap's pixels faults at once and ends the process.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "platform/platform.h"

// Which end of the pixel buffer touches a no-access page. The other end is
// followed or preceded by less than a page of accessible slack, filled with a
// known byte so that a short stray write there still shows.
enum class GuardedEnd { AfterLastRow, BeforeFirstRow };

// What a bitmap of a given size is in the dialog: the palette's is 12 x 12.
enum class BitmapOwner { Canvas, Palette };
BitmapOwner OwnerOfSize(INT width, INT height);

struct GuardedBitmap {
    GpBitmap* bitmap;
    BitmapOwner owner;
    INT width;
    INT height;
    INT stride;
    unsigned char* pixels;  // what a lock of the bitmap hands out as Scan0
    unsigned char* region;  // the whole reservation, guard pages included
    unsigned char* slack;
    std::size_t slackBytes;
};

struct GuardedBitmapOptions {
    GuardedEnd end = GuardedEnd::AfterLastRow;
    bool canvasCannotBeMade = false;
    bool paletteCannotBeMade = false;
};

// The program's bitmaps are guarded ones from now on, until UseOrdinaryBitmaps.
// False when the import table could not take the maker.
bool UseGuardedBitmaps(const GuardedBitmapOptions& options);
void UseOrdinaryBitmaps();

// How many bitmaps were refused, as the options asked.
long BitmapsRefused();

// The guarded bitmaps made so far and not yet released.
const std::vector<GuardedBitmap>& GuardedBitmapsMade();
const GuardedBitmap* FindGuardedBitmap(GpBitmap* bitmap);

// Frees the memory of every guarded bitmap; call only once the program has
// disposed of them all. Returns how many slack bytes had been overwritten.
std::size_t ReleaseGuardedBitmaps();

// After the dialog has gone: no GDI+ object, lock or bitmap of the program is
// left, and the guarded bitmaps, ordinary ones again from here on and
// released, were written inside their buffers only. For EXPECT_TRUE.
::testing::AssertionResult EverythingReleased();
