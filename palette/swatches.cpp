#include "palette/swatches.h"

namespace {

// The colour ramp 100 + 14x, topped at 0xFF (the formula would give 0xFE).
std::uint32_t Ramp(std::int32_t x) { return x == 11 ? 0xFFu : 0x64u + 0x0Eu * static_cast<std::uint32_t>(x); }

// The grey ramp 21x, topped at 0xFF (the formula would give 0xE7).
std::uint32_t Grey(std::int32_t x) { return x == 11 ? 0xFFu : 0x15u * static_cast<std::uint32_t>(x); }

ColourWord Opaque(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

}  // namespace

ColourWord SwatchColour(std::int32_t x, std::int32_t y) {
    const std::uint32_t ramp = Ramp(x);
    switch (y) {
        case 0: return Opaque(Grey(x), Grey(x), Grey(x));
        case 1: return Opaque(ramp, 0x00, 0x00);
        case 2: return Opaque(0x00, ramp, 0x00);
        case 3: return Opaque(0x00, 0x00, ramp);
        case 4: return Opaque(0xC0, 0x00, ramp);
        case 5: return Opaque(0x00, ramp, 0xC0);
        case 6: return Opaque(ramp, 0x00, 0xC0);
        case 7: return Opaque(ramp, 0xC0, 0xC0);
        case 8: return Opaque(0xC0, 0xC0, ramp);
        case 9: return Opaque(0x90, ramp, 0x90);
        case 10: return Opaque(ramp, 0x90, 0x90);
        default: return Opaque(0x90, 0x90, ramp);
    }
}
