/*
 * Checks small helpers that share no state: an assertion that throws with a default or given
 * message, constants for sizes and file names, and a wrapper that passes a stored extra argument
 * to its function.
 */
#include "core/VornDebug.h"

#include <gtest/gtest.h>

#include <string>

#include "core/ActionExtra.h"
#include "core/VornConstant.h"
#include "core/VornException.h"

using Vorn::VornAssertException;
using Vorn::VornDebug;

TEST(VornDebug, AssertRaisesOnlyOnFalse) {
    EXPECT_NO_THROW(VornDebug::Assert(true));
    EXPECT_NO_THROW(VornDebug::Assert(true, "unused"));
    try {
        VornDebug::Assert(false);
        FAIL() << "no exception";
    } catch (const VornAssertException& e) {
        EXPECT_STREQ(e.what(), "Assert false!");
    }
    try {
        // Caught below by its base type, which shows that a handler for ApplicationException also
        // receives a failed assertion.
        VornDebug::Assert(false, "bundle missing");
        FAIL() << "no exception";
    } catch (const Vorn::ApplicationException& e) {
        EXPECT_STREQ(e.what(), "bundle missing");
    }
}

TEST(VornConstant, Values) {
    // These fail the build and not the test run. They check the ratios between the units, not the
    // size of KB itself.
    static_assert(Vorn::VornConstant::KB * Vorn::VornConstant::KB == Vorn::VornConstant::MB);
    static_assert(Vorn::VornConstant::MB * Vorn::VornConstant::KB == Vorn::VornConstant::GB);
    EXPECT_EQ(std::string(Vorn::VornConstant::ASSETBUNDLE_ROOT_DIR), "Bundles/Android");
    EXPECT_EQ(std::string("main") + Vorn::VornConstant::LuaByte64Extension, "main.64bytes");
    EXPECT_EQ(std::string(Vorn::VornConstant::LuaByte32Extension), ".32bytes");
}

TEST(ActionExtra, InvokeHandsOverTheCarriedExtra) {
    std::string seen;
    Vorn::ActionExtra<std::string> one([&seen](std::string extra) { seen = extra; }, "tag");
    one.Invoke();
    EXPECT_EQ(seen, "tag");
    // The value given to Invoke comes first and the stored one last, so 12 and "px" join to
    // "12px".
    Vorn::ActionExtra<int, std::string> two(
        [&seen](int data, std::string extra) { seen = std::to_string(data) + extra; }, "px");
    two.Invoke(12);
    EXPECT_EQ(seen, "12px");
}
