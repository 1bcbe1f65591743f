#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/Event.h"

namespace Engine {

class SpriteAtlas;

// Finds sprite atlases by tag for sprites that name an atlas without carrying
// it (late binding). Every atlas the engine loads is known here while it lives;
// for an unknown tag the engine raises atlasRequested and takes the atlas a
// listener hands to the action. Main thread only.
class SpriteAtlasManager {
public:
    using AtlasAction = std::function<void(std::shared_ptr<SpriteAtlas>)>;

    // (tag, action): a listener that has the atlas calls action(atlas). The
    // events outlive every static listener (they are never destroyed), so a
    // listener may remove itself during the program's exit.
    static Vorn::Event<std::string, AtlasAction>& atlasRequested();
    static Vorn::Event<std::shared_ptr<SpriteAtlas>>& atlasRegistered();

    // A known live atlas with the tag, else the first one a listener hands
    // back, else null.
    static std::shared_ptr<SpriteAtlas> RequestAtlas(const std::string& tag);
    // Makes the atlas known by its tag (held weakly).
    static void Register(const std::shared_ptr<SpriteAtlas>& atlas);
    // Forgets every known atlas (listeners stay).
    static void Reset();
};

}  // namespace Engine
