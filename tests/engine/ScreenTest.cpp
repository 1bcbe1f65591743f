/*
 * Checks how a resize carries the safe area and the orientation along, starting from the same
 * 1000x500 landscape screen in each case.
 */
#include "engine/Screen.h"

#include <gtest/gtest.h>

using namespace Engine;

namespace {

// Puts the screen back as the other tests expect it.
struct ScreenGuard {
    ~ScreenGuard() {
        Screen::SetResolution(1280, 720);
        Screen::SetSafeArea({0, 0, 1280, 720});
        Screen::SetOrientation(ScreenOrientation::LandscapeLeft);
    }
};

}  // namespace

// Each axis scales by its own factor. From 1000x500 to 500x1000, x 50 and width 900 halve to 25
// and 450, while height 500 doubles to 1000.
TEST(Screen, ResizeKeepsTheSafeAreaInProportionAndTurnsWithTheLongerSide) {
    struct Case {
        const char* name;
        int width, height;
        Rect safeArea;
        ScreenOrientation orientation;
    } cases[] = {
        {"wider", 2000, 500, {100, 0, 1800, 500}, ScreenOrientation::LandscapeLeft},
        {"same shape", 500, 250, {25, 0, 450, 250}, ScreenOrientation::LandscapeLeft},
        {"turned", 500, 1000, {25, 0, 450, 1000}, ScreenOrientation::Portrait},
    };
    for (const auto& c : cases) {
        // Declared inside the loop, so the shared screen state is restored after each case.
        ScreenGuard guard;
        Screen::SetResolution(1000, 500);
        Screen::SetSafeArea({50, 0, 900, 500});
        Screen::SetOrientation(ScreenOrientation::LandscapeLeft);
        Screen::Resize(c.width, c.height);
        EXPECT_EQ(Screen::width(), c.width) << c.name;
        EXPECT_EQ(Screen::height(), c.height) << c.name;
        EXPECT_EQ(Screen::safeArea(), c.safeArea) << c.name;
        EXPECT_EQ(Screen::orientation(), c.orientation) << c.name;
    }
}
