/*
 * Checks the lookup between enum values and their names, and the removal of repeated list entries.
 * The names come from a table per enum, given by specialising Vorn::EnumNames. Each specialisation
 * has to stand before the first use of VornUtil with that enum, or the program is ill-formed.
 */
#include "util/VornUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/Exceptions.h"

namespace UtilTest {
enum class Troop { Infantry = 1, Archer = 2, Cavalry = 4 };
// Same and First are one value under two names, which a table keyed by value cannot hold.
enum class Aliased { First = 0, Same = 0, Other = 1 };
}  // namespace UtilTest

template <>
struct Vorn::EnumNames<UtilTest::Troop> {
    static constexpr std::pair<UtilTest::Troop, const char*> Members[] = {
        {UtilTest::Troop::Infantry, "Infantry"},
        {UtilTest::Troop::Archer, "Archer"},
        {UtilTest::Troop::Cavalry, "Cavalry"},
    };
};

template <>
struct Vorn::EnumNames<UtilTest::Aliased> {
    static constexpr std::pair<UtilTest::Aliased, const char*> Members[] = {
        {UtilTest::Aliased::First, "First"},
        {UtilTest::Aliased::Same, "Same"},
        {UtilTest::Aliased::Other, "Other"},
    };
};

using UtilTest::Troop;
using Vorn::VornUtil;

TEST(VornUtil, EnumNamesBothWays) {
    EXPECT_EQ(VornUtil::GetEnumString(Troop::Archer), "Archer");
    EXPECT_EQ(VornUtil::GetEnumValue<Troop>("Cavalry"), Troop::Cavalry);
    EXPECT_EQ(VornUtil::GetEnumValue<Troop>("cavalry"), std::nullopt) << "names are case-sensitive";
    EXPECT_TRUE(VornUtil::doesEnumHaveName<Troop>("Infantry"));
    EXPECT_FALSE(VornUtil::doesEnumHaveName<Troop>("Dragon"));
}

TEST(VornUtil, UnnamedValueFailsWithMissingKey) {
    // 3 is Infantry | Archer, but values are looked up whole and not split into flags.
    EXPECT_THROW(VornUtil::GetEnumString(static_cast<Troop>(3)), Vorn::KeyNotFoundException);
}

TEST(VornUtil, TwoNamesForOneValueFailWithDuplicateKey) {
    EXPECT_THROW(VornUtil::InitDictEnum<UtilTest::Aliased>(), Vorn::DuplicateKeyException);
    // Other has a single name of its own; it fails because the table for the entire enum could not
    // be built.
    EXPECT_THROW(VornUtil::GetEnumString(UtilTest::Aliased::Other), Vorn::DuplicateKeyException)
        << "a failed type stays uncached and fails again";
    // The way from name to value still works, since the three names differ.
    EXPECT_EQ(VornUtil::GetEnumValue<UtilTest::Aliased>("Same"), UtilTest::Aliased::Same);
}

TEST(VornUtil, StripRepeatKeepsFirstOccurrences) {
    struct Case {
        std::vector<std::string> input;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {{"a", "b", "a", "c", "b"}, {"a", "b", "c"}},
        {{"x", "x", "x"}, {"x"}},
        {{}, {}},
        {{"solo"}, {"solo"}},
        {{"c", "b", "a"}, {"c", "b", "a"}},
    };
    for (const auto& c : cases) {
        // StripRepeat changes the list in place, so it gets a copy and the message can still print
        // the input.
        auto list = c.input;
        VornUtil::StripRepeat(list);
        EXPECT_EQ(list, c.expected) << ::testing::PrintToString(c.input);
    }
}
