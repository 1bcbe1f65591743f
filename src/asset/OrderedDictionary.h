#pragma once

#include <cstddef>
#include <list>
#include <unordered_map>
#include <utility>

namespace Vorn::Framework::Asset {

// A dictionary that iterates in insertion order, so that the loaders' per-frame
// walks (and the callbacks they run) follow the order of the requests.
// Removal during a walk is not allowed; the loaders collect first, then remove.
// Main thread only.
template <class K, class V>
class OrderedDictionary {
public:
    using Entry = std::pair<K, V>;

    explicit OrderedDictionary(std::size_t capacity = 0) { _index.reserve(capacity); }

    V* Find(const K& key) {
        auto it = _index.find(key);
        return it == _index.end() ? nullptr : &it->second->second;
    }
    const V* Find(const K& key) const {
        auto it = _index.find(key);
        return it == _index.end() ? nullptr : &it->second->second;
    }
    bool ContainsKey(const K& key) const { return _index.count(key) != 0; }
    // Raises nothing: a second Add of a key replaces its value in place.
    void Add(const K& key, V value) {
        if (V* existing = Find(key)) {
            *existing = std::move(value);
            return;
        }
        _entries.emplace_back(key, std::move(value));
        _index.emplace(key, std::prev(_entries.end()));
    }
    bool Remove(const K& key) {
        auto it = _index.find(key);
        if (it == _index.end())
            return false;
        _entries.erase(it->second);
        _index.erase(it);
        return true;
    }
    void Clear() {
        _entries.clear();
        _index.clear();
    }
    std::size_t Count() const { return _entries.size(); }
    bool Empty() const { return _entries.empty(); }

    auto begin() { return _entries.begin(); }
    auto end() { return _entries.end(); }
    auto begin() const { return _entries.begin(); }
    auto end() const { return _entries.end(); }

private:
    std::list<Entry> _entries;
    std::unordered_map<K, typename std::list<Entry>::iterator> _index;
};

}  // namespace Vorn::Framework::Asset
