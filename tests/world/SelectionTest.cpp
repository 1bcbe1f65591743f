/*
 * Checks the markers drawn for selected objects and a component that shows one sprite out of a
 * list. Markers live in a static map keyed by id: adding fills it, and removing or clearing
 * empties it at once, while the marker objects themselves are seen destroyed only after the player
 * has stepped a frame.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/Player.h"
#include "engine/SceneObject.h"
#include "engine/content/Sprite.h"
#include "engine/content/Texture2D.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Image.h"
#include "world/DisplaySingleFrame.h"
#include "world/GameSelection.h"

using namespace Engine;

namespace {

// Provides a selection component and a house with a renderer, which AddSelection needs before it
// will create a marker. The map of markers is static and outlives each fixture, so TearDown
// empties it to keep one test's ids out of the next.
class GameSelectionTest : public testing::Test {
protected:
    void SetUp() override {
        selection = SceneObject::Create("selection")->AddComponent<GameSelection>();
        house = SceneObject::Create("house");
        house->transform()->SetPosition({20, 3, 30});
        house->transform()->SetLocalScale({10, 6, 8});
        house->AddComponent<MeshRenderer>();
    }
    void TearDown() override { GameSelection::Selections.clear(); }

    Player player;
    std::shared_ptr<GameSelection> selection;
    std::shared_ptr<SceneObject> house;
};

}  // namespace

TEST_F(GameSelectionTest, MarkerSitsUnderTheObjectInItsColour) {
    EXPECT_EQ(GameSelection::Instance, selection) << "the last one created";
    selection->AddSelection(7, house->transform(), 4, 1.5f, 1, 0.5f, 0, 0.8f);
    // Asserted before the lookup below, since operator[] on a map would insert an empty entry for
    // a missing id.
    ASSERT_EQ(GameSelection::Selections.count(7), 1u);
    auto marker = GameSelection::Selections[7];
    EXPECT_EQ(marker->transform()->position(), (Vector3{20, 2, 30}));
    // The margin of 1.5 is added on both sides: 10 + 2 * 1.5 = 13 and 8 + 2 * 1.5 = 11. The height
    // is the 4 passed in, not the house's 6, and the marker's y of 2 is half of it.
    EXPECT_EQ(marker->transform()->localScale(), (Vector3{13, 4, 11}));
    auto material = marker->GetComponentInChildren<Renderer>()->material();
    EXPECT_EQ(material->GetColor("_Color"), (Color{1, 0.5f, 0, 0.8f}));
}

TEST_F(GameSelectionTest, IdsAreKeptUntilRemoved) {
    selection->AddSelection(1, house->transform(), 4, 0, 1, 0, 0, 1);
    auto first = GameSelection::Selections[1];
    // The same id with another height and colour changes nothing: the height stays 4 and does not
    // become 9.
    selection->AddSelection(1, house->transform(), 9, 0, 0, 1, 0, 1);
    EXPECT_EQ(GameSelection::Selections[1], first) << "the first marker stays";
    EXPECT_EQ(first->transform()->localScale().y, 4.0f);

    // Neither an object without a renderer nor a null transform gets an entry, so the map still
    // holds only id 1.
    auto bare = SceneObject::Create("no renderer");
    selection->AddSelection(2, bare->transform(), 4, 0, 1, 1, 1, 1);
    selection->AddSelection(3, nullptr, 4, 0, 1, 1, 1, 1);
    EXPECT_EQ(GameSelection::Selections.size(), 1u);

    selection->RemoveSelection(42);  // absent: nothing
    EXPECT_EQ(GameSelection::Selections.size(), 1u);
    selection->RemoveSelection(1);
    EXPECT_TRUE(GameSelection::Selections.empty());
    // The map entry is gone already, but the marker object needs a frame to be destroyed.
    player.Step(0.02f);
    EXPECT_TRUE(first->IsDestroyed());

    selection->AddSelection(4, house->transform(), 1, 0, 1, 1, 1, 1);
    selection->AddSelection(5, house->transform(), 2, 0, 1, 1, 1, 1);
    // Both markers are held here because the map can no longer supply them once it is cleared.
    auto four = GameSelection::Selections[4], five = GameSelection::Selections[5];
    selection->ClearAllSelections();
    EXPECT_TRUE(GameSelection::Selections.empty());
    player.Step(0.02f);
    EXPECT_TRUE(four->IsDestroyed());
    EXPECT_TRUE(five->IsDestroyed());
}

TEST(DisplaySingleFrame, ShowsOneSpriteOfItsList) {
    Player player;
    auto texture = std::make_shared<Texture2D>(64, 16);
    std::vector<std::shared_ptr<Sprite>> sprites;
    // Cuts the 64-pixel texture into four 16-pixel squares; sprite 2, for instance, starts at x =
    // 32.
    for (int i = 0; i < 4; ++i) {
        sprites.push_back(
            Sprite::Create(texture, {static_cast<float>(i * 16), 0, 16, 16}, {0.5f, 0.5f}));
    }
    auto badge = SceneObject::Create("badge");
    auto image = badge->AddComponent<UI::Image>();
    auto frames = badge->AddComponent<DisplaySingleFrame>();
    frames->AllSprites = sprites;
    struct Case {
        int index;
        // The cases run in order on one component, and an index outside 0 to 3 keeps the sprite
        // shown before: -1 and 4 leave sprite 0 in place, 100 leaves sprite 3.
        int shown;  // index of the sprite the image shows afterwards
    } cases[] = {{2, 2}, {0, 0}, {-1, 0}, {4, 0}, {3, 3}, {100, 3}};
    for (const auto& c : cases) {
        frames->SetFrame(c.index);
        EXPECT_EQ(image->sprite(), sprites[static_cast<std::size_t>(c.shown)])
            << "SetFrame(" << c.index << ")";
    }
    // The test never assigns this field; SetFrame has filled it from the same object.
    EXPECT_EQ(frames->image, image) << "found on first use";
}
