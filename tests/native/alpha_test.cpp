/*
 * Checks the slider-to-alpha conversion, the swap of a colour word's alpha byte and the preset
 * table against the oracle's facts and hand-written values. The preset test walks the oracle's
 * list with a running index into AlphaPresets, so the order counts as well as the content, and
 * then looks each entry up again by its id.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/alpha.h"
#include "tests/oracle/facts.h"

namespace {

TEST(AlphaRule, TopOfTheSliderIsOpaque) {
    for (std::uint32_t position = 0; position <= 255; ++position) {
        EXPECT_EQ(AlphaFromPosition(position), oracle::AlphaFromPosition(position)) << "position " << position;
    }
    // Literal ends, so the check does not rest on the oracle alone: the scale runs backwards,
    // position 0 giving 0xFF.
    EXPECT_EQ(AlphaFromPosition(0), 0xFFu);
    EXPECT_EQ(AlphaFromPosition(255), 0u);
}

TEST(AlphaRule, WithAlphaReplacesOnlyTheAlphaByte) {
    struct Case {
        ColourWord colour;
        std::uint32_t alpha;
        ColourWord expected;
    };
    // The old alpha must leave no trace: 0x12FFFFFF with 0xBF becomes 0xBFFFFFFF.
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
    // OPQ, 75%, 50%, 25%, TRNS from top to bottom.
    int i = 0;
    for (const oracle::Preset& expected : oracle::kPresets) {
        SCOPED_TRACE(testing::Message() << expected.name << ", button " << i << " from the top");
        EXPECT_EQ(AlphaPresets[i].id, expected.id);
        EXPECT_EQ(AlphaPresets[i].numberShown, expected.shown);
        EXPECT_EQ(AlphaPresets[i].position, static_cast<std::uint32_t>(expected.position));
        EXPECT_EQ(AlphaFromPosition(AlphaPresets[i].position), expected.alpha);
        // Compares addresses: the lookup must return the table's own entry, not an equal copy.
        EXPECT_EQ(FindAlphaPreset(expected.id), &AlphaPresets[i]);
        ++i;
    }
}

bool IsPreset(int id) {
    for (const oracle::Preset& preset : oracle::kPresets) {
        if (preset.id == id) return true;
    }
    return false;
}

TEST(AlphaPresets, OtherIdsAreNotPresets) {
    std::vector<int> others = {0, -1, 1011, 0xFFFF};
    for (const oracle::Control& control : oracle::kControls) {
        if (!IsPreset(control.id)) others.push_back(control.id);
    }
    for (int id : others) {
        EXPECT_EQ(FindAlphaPreset(id), nullptr) << "id " << id;
    }
}

}  // namespace
