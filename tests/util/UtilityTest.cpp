/*
 * Checks the Utility helpers that work on plain values: colours to and from hex text, layer masks,
 * enum numbers and regular expression search. No test here creates a Player or touches files.
 */
#include "util/Utility.h"

#include <gtest/gtest.h>

#include <string>

#include "base/Exceptions.h"

using Vorn::Utility;

TEST(Utility, ColourTextRoundTrips) {
    struct Case {
        const char* text;
        Utility::RGBA color;
    };
    // Six digits mean an alpha of 255. Parsing takes capitals too, while the output below is in
    // lower case: A0B1C2D3 comes back as a0b1c2d3.
    const Case cases[] = {
        {"ff000a80", {255, 0, 10, 128}},
        {"00ff7f", {0, 255, 127, 255}},
        {"A0B1C2D3", {0xa0, 0xb1, 0xc2, 0xd3}},
    };
    for (const auto& c : cases) {
        Utility::RGBA parsed = Utility::ColorHx16ToRGBA(c.text);
        EXPECT_EQ(parsed, c.color) << c.text;
    }
    EXPECT_EQ(Utility::RGBAToColorHx16(255, 0, 10, 128), "ff000a80");
    EXPECT_EQ(Utility::RGBAToColorHx16(0xa0, 0xb1, 0xc2, 0xd3), "a0b1c2d3");
}

TEST(Utility, BadColourTextsFail) {
    struct Case {
        const char* text;
        bool formatError;  // else an argument error
    };
    // Lengths 0, 4, 5 and 7 are argument errors. The last two have the right length, 6, but hold a
    // character that is no hex digit, which is a format error.
    const Case cases[] = {{"", false},        {"ff00", false},  {"ff000", false},
                          {"ff000a8", false}, {"gg0000", true}, {"ff00 0", true}};
    for (const auto& c : cases) {
        try {
            Utility::ColorHx16ToRGBA(c.text);
            ADD_FAILURE() << "'" << c.text << "' accepted";
        } catch (const Vorn::FormatException&) {
            EXPECT_TRUE(c.formatError) << "'" << c.text << "'";
        } catch (const Vorn::ArgumentException&) {
            EXPECT_FALSE(c.formatError) << "'" << c.text << "'";
        }
    }
}

TEST(Utility, LayerMasksAndEnumNumbers) {
    EXPECT_EQ(Utility::UI_LAYER, 32);
    EXPECT_EQ(Utility::UI_SCENE, 65536);
    // Bits 5 and 16 are clear and the other bits set, so the int is negative: -65569.
    EXPECT_EQ(Utility::GetAllLayerExcludeUI(), ~(32 | 65536));
    enum class Shade : int { Light = 3, Dark = -2 };
    EXPECT_EQ(Utility::EnumToNum(Shade::Light), 3);
    EXPECT_EQ(Utility::EnumToNum(Shade::Dark), -2);
}

TEST(Utility, RegexMatchesAnywhere) {
    // The pattern is searched for within the text; only an anchor such as ^ ties it to the start.
    EXPECT_TRUE(Utility::Regex_IsMatch("hero_lv12", "lv\\d+"));
    EXPECT_FALSE(Utility::Regex_IsMatch("hero", "^lv"));
}
