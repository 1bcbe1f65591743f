#pragma once

#include <gtest/gtest.h>

#include "engine/render/Bitmap.h"
#include "engine/ui/CanvasRasterizer.h"

namespace VornTest {

// The screen as the rasteriser draws it, checked to come out the same to the
// bit on the calling thread alone and in bands on several threads (an uneven
// count too, whose bands split the rows unequally).
inline Engine::Bitmap RenderScreenOnEveryThreadCount() {
    using Engine::UI::CanvasRasterizer;
    int threads = CanvasRasterizer::threads();
    CanvasRasterizer::SetThreads(1);
    Engine::Bitmap alone = CanvasRasterizer::RenderScreen();
    for (int count : {3, 8}) {
        CanvasRasterizer::SetThreads(count);
        Engine::Bitmap banded = CanvasRasterizer::RenderScreen();
        EXPECT_TRUE(banded.pixels() == alone.pixels())
            << "drawn on " << count << " threads, the picture differs from the one drawn on one";
    }
    CanvasRasterizer::SetThreads(threads);
    return alone;
}

}  // namespace VornTest
