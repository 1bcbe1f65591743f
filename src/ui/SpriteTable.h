#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Vorn::Framework {

// The fixed table of icon animations the rich texts play by id: each row names
// its frames (sprites under "icons/") and how to play them. Main thread only.
class SpriteTable {
public:
    struct Item {
        std::int32_t _animID = 0;  // stored, not read
        float _time = 0;           // seconds per cycle
        bool _isLoop = false;
        bool _autoPlay = false;
        std::vector<std::string> _spriteList;
    };

    // Fills the table once.
    static void Init();
    // The row of that id, or null.
    static const Item* GetItem(std::int32_t id);

private:
    static inline std::map<std::int32_t, Item> _items;
    static inline bool _inited = false;
};

}  // namespace Vorn::Framework
