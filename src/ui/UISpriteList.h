#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Behaviour.h"

namespace Engine {
class Sprite;
}

namespace Vorn::Framework::UI {

struct UISpriteElement {
    std::string name;
    std::shared_ptr<Engine::Sprite> sprite;
};

// Sprites a window template lists by name for its scripts; indexed like
// UIObjectList. Main thread only.
class UISpriteList : public Engine::Behaviour {
public:
    std::int32_t Count() const { return _count; }
    void SetCount(std::int32_t count) { _count = count; }
    std::int32_t LastCount() const { return _lastCount; }
    void SetLastCount(std::int32_t count) { _lastCount = count; }
    const std::vector<UISpriteElement>& List() const { return _list; }
    void SetList(std::vector<UISpriteElement> list) { _list = std::move(list); }
    const std::map<std::string, std::shared_ptr<Engine::Sprite>>& elementsDict() const { return _elementsDict; }

    // The sprite indexed under `name`, or null.
    std::shared_ptr<Engine::Sprite> GetSprite(const std::string& name) const;

    std::string TypeName() const override { return "UISpriteList"; }
    void Awake() override;

private:
    std::int32_t _count = 0;
    std::int32_t _lastCount = 0;
    std::vector<UISpriteElement> _list;
    std::map<std::string, std::shared_ptr<Engine::Sprite>> _elementsDict;
};

}  // namespace Vorn::Framework::UI
