/*
 * Finds a scene's root objects by scanning the current player's objects on each call, so they come
 * in creation order and the scene stores no list.
 */
#include "engine/Scene.h"

#include "engine/Player.h"
#include "engine/SceneObject.h"

namespace Engine {

std::vector<std::shared_ptr<SceneObject>> Scene::GetRootGameObjects() const {
    std::vector<std::shared_ptr<SceneObject>> roots;
    Player* player = Player::Current();
    if (!player || !_loaded)
        return roots;
    for (const auto& object : player->sceneObjects()) {
        if (!object->transform()->parent() && object->scene().get() == this)
            roots.push_back(object);
    }
    return roots;
}

}  // namespace Engine
