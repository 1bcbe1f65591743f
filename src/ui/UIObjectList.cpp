/*
 * Awake copies the list into the index that lookups read, so a list set later goes unseen.
 */
#include "ui/UIObjectList.h"

namespace Vorn::Framework::UI {

void UIObjectList::Awake() {
    _elementsDict.clear();
    for (const auto& element : _list) _elementsDict[element.name] = element.obj;
}

std::shared_ptr<Engine::Object> UIObjectList::GetObject(const std::string& name) const {
    auto found = _elementsDict.find(name);
    // An entry whose object IsNull reports gives null, like an unknown name.
    return found == _elementsDict.end() || Engine::Object::IsNull(found->second) ? nullptr : found->second;
}

}  // namespace Vorn::Framework::UI
