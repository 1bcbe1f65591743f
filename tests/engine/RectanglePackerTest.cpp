/*
 * Runs sets of rectangles through the packer and judges the layout by its properties instead of
 * exact positions. Rectangles are inserted first, one Pack call places them, and the results are
 * read back by index. A rectangle that finds no room makes Pack return false, while bad sizes,
 * paddings and indexes throw.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/Exceptions.h"
#include "engine/render/RectanglePacker.h"

using namespace Engine;

namespace {

// The comparisons are strict, so a gap of exactly the padding counts as apart: with padding 4, a
// 100 wide rectangle at x 0 clears one at x 104 but not one at x 103 in the same rows.
bool Overlap(const PackedRect& a, const PackedRect& b, int padding) {
    return a.x < b.x + b.width + padding && b.x < a.x + a.width + padding &&
           a.y < b.y + b.height + padding && b.y < a.y + a.height + padding;
}

}  // namespace

TEST(RectanglePacker, PlacesEveryRectangleApartInsideTheArea) {
    // The last case puts a 2048 wide rectangle with padding 8 into a 2048 wide area, so padding
    // may apply between rectangles but not against the outer edge.
    struct Case {
        const char* name;
        int padding;
        std::vector<std::pair<int, int>> sizes;
    } cases[] = {
        {"one", 0, {{256, 256}}},
        {"mixed sizes", 0, {{64, 128}, {256, 32}, {128, 128}, {32, 32}, {512, 64}}},
        {"padded", 4, {{100, 100}, {100, 100}, {100, 100}, {60, 200}}},
        {"full row", 0, {{1024, 64}, {1024, 64}}},
        {"padded to the edge", 8, {{2048, 100}, {1000, 100}, {1040, 100}}},
    };
    for (const auto& c : cases) {
        RectanglePacker packer(2048, 2048, c.padding);
        for (std::size_t i = 0; i < c.sizes.size(); ++i) {
            // Ids start at 100 so that an id can't be mistaken for an index.
            packer.Insert(c.sizes[i].first, c.sizes[i].second, static_cast<int>(i) + 100);
        }
        ASSERT_TRUE(packer.Pack()) << c.name;
        ASSERT_EQ(packer.packedCount(), static_cast<int>(c.sizes.size())) << c.name;
        int maxX = 0, maxY = 0;
        for (int i = 0; i < packer.packedCount(); ++i) {
            PackedRect r = packer.GetPacked(i);
            EXPECT_EQ(r.id, i + 100) << c.name << ": insertion order";
            EXPECT_EQ(r.width, c.sizes[i].first) << c.name;
            EXPECT_EQ(r.height, c.sizes[i].second) << c.name;
            EXPECT_GE(r.x, 0) << c.name;
            EXPECT_GE(r.y, 0) << c.name;
            EXPECT_LE(r.x + r.width, 2048) << c.name;
            EXPECT_LE(r.y + r.height, 2048) << c.name;
            maxX = std::max(maxX, r.x + r.width);
            maxY = std::max(maxY, r.y + r.height);
            for (int j = 0; j < i; ++j) {
                EXPECT_FALSE(Overlap(r, packer.GetPacked(j), c.padding))
                    << c.name << ": " << i << " and " << j;
            }
        }
        // The packed size is the farthest edge reached, with no trailing padding.
        EXPECT_EQ(packer.packedWidth(), maxX) << c.name;
        EXPECT_EQ(packer.packedHeight(), maxY) << c.name;
    }
}

TEST(RectanglePacker, ReportsWhatDoesNotFit) {
    RectanglePacker packer(256, 256);
    // Two such squares need 400 side by side or stacked, more than 256, so one is left out.
    packer.Insert(200, 200, 1);
    packer.Insert(200, 200, 2);
    EXPECT_FALSE(packer.Pack());
    ASSERT_EQ(packer.packedCount(), 1);
    EXPECT_THROW(packer.GetPacked(1), Vorn::IndexOutOfRangeException);
    EXPECT_THROW(RectanglePacker(0, 10), Vorn::ArgumentOutOfRangeException);
    EXPECT_THROW(RectanglePacker(10, 10, -1), Vorn::ArgumentOutOfRangeException);
    EXPECT_THROW(packer.Insert(0, 5, 3), Vorn::ArgumentOutOfRangeException);
}
