#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "engine/Behaviour.h"

namespace Engine {
class Prefab;
class SceneObject;
class Transform;
}  // namespace Engine

// Coloured selection markers under scene objects of the town, by id: a box
// around the object's footprint, as high as asked. The last one created is
// Instance; it loads the marker template from the built-in resources. Main
// thread only.
class GameSelection : public Engine::Behaviour {
public:
    // The marker template in the built-in resources: a renderer whose material has "_Color".
    static constexpr const char* MARKER_TEMPLATE = "Prefabs/SelectionMarker";
    // The shader of the plain marker made when the resources have no template.
    static constexpr const char* MARKER_SHADER = "Vorn/SelectionMarker";

    static inline std::shared_ptr<GameSelection> Instance;
    static inline std::map<std::int32_t, std::shared_ptr<Engine::SceneObject>> Selections;

    std::shared_ptr<Engine::Prefab> markerTemplate;

    // Nothing when trans has no renderer or id is taken already.
    void AddSelection(std::int32_t id, const std::shared_ptr<Engine::Transform>& trans,
                      float height, float extend, float r, float g, float b, float a);
    // Nothing when id is absent.
    void RemoveSelection(std::int32_t id);
    void ClearAllSelections();

    std::string TypeName() const override { return "GameSelection"; }
    void Awake() override;
    void OnDestroy() override;

private:
    std::shared_ptr<Engine::SceneObject> MakeMarker() const;
};
