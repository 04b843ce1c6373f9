// The text and the packed result of a file-version query. Platform-free.
#pragma once

#include <cstdint>

// A failed query's result: low half all ones, high half zero.
const std::uint64_t kVersionQueryFailed = 0x00000000FFFFFFFFull;

// The longest text, 65535.65535.65535.65535, with its terminator.
const int kVersionTextUnits = 24;

// (LS << 32) | MS: the more significant word sits in the low half.
inline std::uint64_t PackVersionResult(std::uint32_t ms, std::uint32_t ls) {
    return (static_cast<std::uint64_t>(ls) << 32) | ms;
}

// Writes "%u.%u.%u.%u" of MS >> 16, MS & 0xFFFF, LS >> 16, LS & 0xFFFF with its
// terminator into out, which holds at least kVersionTextUnits code units.
// Returns the number of characters written, the terminator not counted.
template <typename Char>
int FormatVersionText(std::uint32_t ms, std::uint32_t ls, Char* out) {
    const std::uint32_t parts[4] = {ms >> 16, ms & 0xFFFFu, ls >> 16, ls & 0xFFFFu};
    int length = 0;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) out[length++] = Char('.');
        Char digits[5];
        int count = 0;
        std::uint32_t value = parts[i];
        do {
            digits[count++] = static_cast<Char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (count > 0) out[length++] = digits[--count];
    }
    out[length] = Char(0);
    return length;
}

// The text a failed query leaves: "0.0.0.0".
template <typename Char>
void FormatFailedVersionText(Char* out) {
    FormatVersionText<Char>(0, 0, out);
}
