#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Behaviour.h"

namespace Vorn::Framework::UI {

struct UIObjectElement {
    std::string name;
    std::shared_ptr<Engine::Object> obj;
};

// Objects a window template lists by name for its scripts; the name index is
// built when the list is created (a later entry of a name replaces an earlier
// one). Main thread only.
class UIObjectList : public Engine::Behaviour {
public:
    std::int32_t Count() const { return _count; }
    void SetCount(std::int32_t count) { _count = count; }
    std::int32_t LastCount() const { return _lastCount; }
    void SetLastCount(std::int32_t count) { _lastCount = count; }
    const std::vector<UIObjectElement>& List() const { return _list; }
    void SetList(std::vector<UIObjectElement> list) { _list = std::move(list); }
    const std::map<std::string, std::shared_ptr<Engine::Object>>& elementsDict() const { return _elementsDict; }

    // The object indexed under `name`, or null.
    std::shared_ptr<Engine::Object> GetObject(const std::string& name) const;

    std::string TypeName() const override { return "UIObjectList"; }
    void Awake() override;

private:
    std::int32_t _count = 0;
    std::int32_t _lastCount = 0;
    std::vector<UIObjectElement> _list;
    std::map<std::string, std::shared_ptr<Engine::Object>> _elementsDict;
};

}  // namespace Vorn::Framework::UI
