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

// The alpha rule, which the "Alpha" group and the palette's pick both apply:
// alpha = 255 - slider position, so the slider's top (position 0) is opaque.
inline std::uint32_t AlphaFromPosition(std::uint32_t position) { return 255u - position; }

// The colour word with its alpha byte replaced; red, green and blue kept.
inline ColourWord WithAlpha(ColourWord colour, std::uint32_t alpha) {
    return (alpha << 24) | (colour & kRgbMask);
}
