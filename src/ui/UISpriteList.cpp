/*
 * Awake indexes the list by name, so GetSprite sees the list as it was then.
 */
#include "ui/UISpriteList.h"

namespace Vorn::Framework::UI {

void UISpriteList::Awake() {
    _elementsDict.clear();
    // A name listed twice keeps the later sprite.
    for (const auto& element : _list) _elementsDict[element.name] = element.sprite;
}

std::shared_ptr<Engine::Sprite> UISpriteList::GetSprite(const std::string& name) const {
    auto found = _elementsDict.find(name);
    return found == _elementsDict.end() ? nullptr : found->second;
}

}  // namespace Vorn::Framework::UI
