/*
 * Judges a drawn bitmap against a stored PNG and hands the verdict back as a gtest assertion
 * result, whose message reaches the log when a test wraps the call in EXPECT_TRUE. Update mode is
 * settled first and returns before anything is read, a missing stored picture comes next and
 * counts as a failure, and the comparison runs last. Files are written on failure or in update
 * mode; a passing comparison leaves none.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/render/Bitmap.h"

// Compares a picture with the one stored under tests/data/pictures/<name>.png.
// Run a suite with VORN_UPDATE_PICTURES=1 to (re)write the stored pictures from
// what the code draws now; look at them before committing. On a mismatch the
// actual picture and a difference picture go to <build>/pictures/.
namespace VornTest {

inline testing::AssertionResult PictureMatches(const Engine::Bitmap& actual, const std::string& name,
                                               int channelTolerance = 24, double maxDifferingFraction = 0.002) {
    namespace fs = std::filesystem;
    fs::path stored = fs::path(VORN_TEST_DATA_DIR) / "pictures" / (name + ".png");
    const char* update = std::getenv("VORN_UPDATE_PICTURES");
    // Just the exact value 1 switches updating on; 0, true or an empty value still compares.
    if (update && std::string(update) == "1") {
        fs::create_directories(stored.parent_path());
        actual.WritePng(stored.string());
        return testing::AssertionSuccess() << "wrote " << stored;
    }
    fs::path out = fs::path(VORN_BINARY_DIR) / "pictures";
    // Made ahead of both failing paths, since each of them writes into it.
    fs::create_directories(out);
    if (!fs::exists(stored)) {
        actual.WritePng((out / (name + ".actual.png")).string());
        return testing::AssertionFailure() << "no stored picture " << stored << "; the drawn one is in " << out
                                           << " (VORN_UPDATE_PICTURES=1 stores it)";
    }
    Engine::Bitmap expected = Engine::Bitmap::ReadPng(stored.string());
    auto difference = Engine::Bitmap::Compare(expected, actual, channelTolerance);
    double pixels = static_cast<double>(actual.width()) * static_cast<double>(actual.height());
    // An 800 x 600 picture has 480000 pixels, so the default fraction lets about 960 of them
    // exceed the tolerance. A different size fails whatever the count.
    if (difference.sameSize && static_cast<double>(difference.pixelsOverTolerance) <= maxDifferingFraction * pixels) {
        return testing::AssertionSuccess();
    }
    actual.WritePng((out / (name + ".actual.png")).string());
    Engine::Bitmap::DifferenceImage(expected, actual, channelTolerance).WritePng((out / (name + ".diff.png")).string());
    return testing::AssertionFailure() << name << ": " << difference.pixelsOverTolerance
                                       << " pixels differ by more than " << channelTolerance << " (largest difference "
                                       << difference.maxChannelDifference << ", sizes " << expected.width() << "x"
                                       << expected.height() << " and " << actual.width() << "x" << actual.height()
                                       << "); see " << out;
}

}  // namespace VornTest
