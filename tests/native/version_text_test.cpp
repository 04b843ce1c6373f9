/*
 * Checks how a version's two 32-bit halves are packed into one 64-bit result and how they are
 * written as dotted text. One table drives both checks, so a row's text and its packed value
 * describe the same version. The text tests run once for char16_t and once for wchar_t, and write
 * into a buffer whose canary units show how far the formatter went.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "tests/support/narrow.h"
#include "version/version_text.h"

namespace {

struct VersionCase {
    std::uint32_t ms, ls;
    const char* text;
    std::uint64_t result;
};

// In 6.1.7601.17514 ms 0x00060001 gives 6 and 1, and ls 0x1DB1446A gives 0x1DB1 = 7601 and 0x446A
// = 17514. The packed result puts ls in the upper half and ms in the lower.
const VersionCase kVersionCases[] = {
    {0x00010002u, 0x00030004u, "1.2.3.4", 0x0003000400010002ull},
    {0xFFFFFFFFu, 0xFFFFFFFFu, "65535.65535.65535.65535", 0xFFFFFFFFFFFFFFFFull},
    {0xFFFFFFFFu, 0x00000000u, "65535.65535.0.0", 0x00000000FFFFFFFFull},
    {0x00000000u, 0x00000000u, "0.0.0.0", 0ull},
    {0x00060001u, 0x1DB1446Au, "6.1.7601.17514", 0x1DB1446A00060001ull},
    {0x000A0000u, 0x00640009u, "10.0.100.9", 0x00640009000A0000ull},
};

TEST(VersionResult, MostSignificantWordInTheLowHalf) {
    for (const VersionCase& c : kVersionCases) {
        EXPECT_EQ(PackVersionResult(c.ms, c.ls), c.result) << c.text;
    }
    EXPECT_EQ(kVersionQueryFailed, 0x00000000FFFFFFFFull);
    // Only the text tells this version from a failed query.
    EXPECT_EQ(PackVersionResult(0xFFFFFFFFu, 0), kVersionQueryFailed);
    EXPECT_NE(PackVersionResult(0, 0), kVersionQueryFailed);
}

template <typename Char>
class VersionText : public testing::Test {};
using CodeUnits = testing::Types<char16_t, wchar_t>;
TYPED_TEST_SUITE(VersionText, CodeUnits);

// A buffer of exactly kVersionTextUnits units, with canary units beyond it.
template <typename Char>
struct GuardedText {
    static constexpr int kCanaryUnits = 8;
    static constexpr Char kCanary = Char(0x2A7E);
    Char units[kVersionTextUnits + kCanaryUnits];
    GuardedText() {
        for (Char& u : units) u = kCanary;
    }
    // The units from first on that lost their canary, as "unit I: 0x... "
    // items; empty when none did.
    std::string WrittenFrom(int first) const {
        std::string written;
        for (int i = first; i < kVersionTextUnits + kCanaryUnits; ++i) {
            if (units[i] == kCanary) continue;
            char item[40];
            std::snprintf(item, sizeof item, "unit %d: 0x%X ", i, static_cast<unsigned>(units[i]));
            written += item;
        }
        return written;
    }
};

TYPED_TEST(VersionText, FormatsFourDottedNumbersAndWritesNothingPastTheTerminator) {
    // The longest text, four times 65535 with three dots, is 23 units, and the terminator makes
    // 24.
    EXPECT_EQ(kVersionTextUnits, 24);
    for (const VersionCase& c : kVersionCases) {
        SCOPED_TRACE(c.text);
        GuardedText<TypeParam> buffer;
        const int length = FormatVersionText<TypeParam>(c.ms, c.ls, buffer.units);
        EXPECT_EQ(length, static_cast<int>(std::string(c.text).size()));
        EXPECT_EQ(Narrow(buffer.units), c.text);
        EXPECT_EQ(buffer.units[length], TypeParam(0));
        EXPECT_EQ(buffer.WrittenFrom(length + 1), "") << "written past the terminator";
    }
}

TYPED_TEST(VersionText, FailedQueryText) {
    GuardedText<TypeParam> buffer;
    FormatFailedVersionText<TypeParam>(buffer.units);
    EXPECT_EQ(Narrow(buffer.units), "0.0.0.0");
    // The seven characters fill units 0 to 6 and the terminator unit 7, so the canaries must
    // survive from unit 8.
    EXPECT_EQ(buffer.WrittenFrom(8), "") << "written past the terminator";
}

}  // namespace
