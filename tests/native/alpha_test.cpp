#include <gtest/gtest.h>

#include <cstdint>

#include "app/alpha.h"

namespace {

TEST(AlphaRule, TopOfTheSliderIsOpaque) {
    for (std::uint32_t position = 0; position <= 255; ++position) {
        EXPECT_EQ(AlphaFromPosition(position), 255u - position) << "position " << position;
    }
    EXPECT_EQ(AlphaFromPosition(0), 0xFFu);
    EXPECT_EQ(AlphaFromPosition(255), 0u);
}

TEST(AlphaRule, WithAlphaReplacesOnlyTheAlphaByte) {
    struct Case {
        ColourWord colour;
        std::uint32_t alpha;
        ColourWord expected;
    };
    const Case cases[] = {
        {0xFF336699u, 0x7Fu, 0x7F336699u},
        {0xFF336699u, 0x00u, 0x00336699u},
        {0x00000000u, 0xFFu, 0xFF000000u},
        {0x12FFFFFFu, 0xBFu, 0xBFFFFFFFu},
        {0xFFABCDEFu, 0xFFu, 0xFFABCDEFu},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WithAlpha(c.colour, c.alpha), c.expected)
            << std::hex << c.colour << " at alpha " << c.alpha;
    }
}

TEST(AlphaPresets, TableInScreenOrder) {
    struct Expected {
        int id;
        int numberShown;
        std::uint32_t position;
        std::uint32_t alphaStored;
    };
    // OPQ, 75%, 50%, 25%, TRNS from top to bottom.
    const Expected expected[5] = {
        {1006, 255, 0, 255},
        {1008, 192, 64, 191},
        {1007, 128, 128, 127},
        {1009, 64, 192, 63},
        {1010, 0, 255, 0},
    };
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(testing::Message() << "button " << i << " from the top");
        EXPECT_EQ(AlphaPresets[i].id, expected[i].id);
        EXPECT_EQ(AlphaPresets[i].numberShown, expected[i].numberShown);
        EXPECT_EQ(AlphaPresets[i].position, expected[i].position);
        EXPECT_EQ(AlphaFromPosition(AlphaPresets[i].position), expected[i].alphaStored);
        EXPECT_EQ(FindAlphaPreset(expected[i].id), &AlphaPresets[i]);
    }
}

TEST(AlphaPresets, OtherIdsAreNotPresets) {
    for (int id : {0, -1, 1002, 1004, 1005, 1011, 1014}) {
        EXPECT_EQ(FindAlphaPreset(id), nullptr) << "id " << id;
    }
}

}  // namespace
