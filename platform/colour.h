// Colour words and the plain integer types every part of the program shares.
// No Windows header here: this file is built natively too.
#pragma once

#include <cstdint>

// A 32-bit ARGB word as GDI+'s PixelFormat32bppARGB lays it out:
// alpha in bits 24-31, red 16-23, green 8-15, blue 0-7 (bytes B, G, R, A in memory).
typedef std::uint32_t ColourWord;

const ColourWord kOpaqueBlack = 0xFF000000u;
const ColourWord kOpaqueWhite = 0xFFFFFFFFu;
const ColourWord kRgbMask = 0x00FFFFFFu;
