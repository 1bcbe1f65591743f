/*
 * Builds the fixed animation rows on first use and looks them up by id.
 */
#include "ui/SpriteTable.h"

namespace Vorn::Framework {

void SpriteTable::Init() {
    if (_inited)
        return;
    _inited = true;
    const std::pair<std::int32_t, std::vector<std::string>> rows[] = {
        {1, {"cry1", "cry2", "cry3"}},         {2, {"fan1", "fan2", "fan3", "fan4"}},
        {3, {"gui1", "gui2", "gui3"}},         {4, {"han1", "han2", "han3"}},
        {5, {"kou1", "kou2", "kou3", "kou4"}}, {6, {"who1", "who2", "who3", "who4", "who5"}},
    };
    // All rows share a 0.5 second cycle, so the five names of id 6 get 0.1 seconds each.
    for (const auto& [id, sprites] : rows)
        _items[id] = Item{id, 0.5f, true, true, sprites};
}

const SpriteTable::Item* SpriteTable::GetItem(std::int32_t id) {
    Init();
    auto it = _items.find(id);
    return it == _items.end() ? nullptr : &it->second;
}

}  // namespace Vorn::Framework
