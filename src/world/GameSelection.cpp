/*
 * Draws coloured marker boxes around scene objects and keeps them by id in a static map, so
 * separate instances of the component share one set. AddSelection measures the object's renderer,
 * gets a marker from MakeMarker, then sizes and tints it; the removal methods destroy markers and
 * drop their entries. Destroying the component leaves the markers in place.
 */
#include "world/GameSelection.h"

#include "engine/SceneObject.h"
#include "engine/content/Prefab.h"
#include "engine/content/Resources.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"

void GameSelection::Awake() {
    Instance = std::static_pointer_cast<GameSelection>(shared_from_this());
    markerTemplate = Engine::Resources::Load<Engine::Prefab>(MARKER_TEMPLATE);
}

void GameSelection::OnDestroy() {
    // A newer instance may have taken over Instance, and destroying the older one must not clear
    // it.
    if (Instance.get() == this)
        Instance = nullptr;
}

std::shared_ptr<Engine::SceneObject> GameSelection::MakeMarker() const {
    std::shared_ptr<Engine::SceneObject> marker;
    if (markerTemplate) {
        marker = Engine::Object::Instantiate(markerTemplate);
    } else {
        marker = Engine::SceneObject::Create("SelectionMarker");
    }
    // A template without a renderer still has to show its colour.
    if (!marker->GetComponentInChildren<Engine::Renderer>(true)) {
        marker->AddComponent<Engine::MeshRenderer>()->SetSharedMaterial(
            std::make_shared<Engine::Material>(Engine::Shader::Find(MARKER_SHADER)));
    }
    return marker;
}

void GameSelection::AddSelection(std::int32_t id, const std::shared_ptr<Engine::Transform>& trans,
                                 float height, float extend, float r, float g, float b, float a) {
    // This test and the renderer test come before MakeMarker, so a refused call leaves no stray
    // marker in the scene.
    if (Engine::Object::IsNull(trans) || Selections.count(id))
        return;
    auto renderer = trans->GetComponent<Engine::Renderer>();
    if (!renderer)
        return;
    Engine::Bounds bounds = renderer->bounds();
    auto marker = MakeMarker();
    // A marker of height 3 is centred at y = 1.5. extend counts on both sides, so a width of 4
    // with extend 0.5 scales to 5.
    marker->transform()->SetPosition({bounds.center.x, height * 0.5f, bounds.center.z});
    marker->transform()->SetLocalScale(
        {bounds.size().x + 2 * extend, height, bounds.size().z + 2 * extend});
    // MakeMarker guarantees a renderer, so the result is used without a test.
    auto markerRenderer = marker->GetComponentInChildren<Engine::Renderer>(true);
    if (auto material = markerRenderer->material())
        material->SetColor("_Color", {r, g, b, a});
    Selections[id] = marker;
}

void GameSelection::RemoveSelection(std::int32_t id) {
    auto it = Selections.find(id);
    if (it == Selections.end())
        return;
    Engine::Object::Destroy(it->second);
    Selections.erase(it);
}

void GameSelection::ClearAllSelections() {
    for (auto& [id, marker] : Selections) {
        if (!Engine::Object::IsNull(marker))
            Engine::Object::Destroy(marker);
    }
    Selections.clear();
}
