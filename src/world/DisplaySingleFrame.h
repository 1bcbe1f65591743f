#pragma once

#include <memory>
#include <vector>

#include "engine/Behaviour.h"

namespace Engine {
class Sprite;
}
namespace Engine::UI {
class Image;
}

// An image that shows one sprite out of a list (a building's level badge, a
// state icon). Main thread only.
class DisplaySingleFrame : public Engine::Behaviour {
public:
    std::vector<std::shared_ptr<Engine::Sprite>> AllSprites;
    std::shared_ptr<Engine::UI::Image> image;  // the object's own, found on first use

    // Shows AllSprites[index]; an index outside the list changes nothing.
    void SetFrame(int index);

    std::string TypeName() const override { return "DisplaySingleFrame"; }
};
