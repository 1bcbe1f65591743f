#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/Object.h"

namespace Engine {

// The content of a text or binary file (.txt .json .xml .bytes and any file of
// a kind the engine does not know). Main thread only.
class TextAsset : public Object {
public:
    TextAsset() = default;
    explicit TextAsset(std::string text);
    TextAsset(std::string name, std::vector<std::uint8_t> bytes);

    // The bytes as text (UTF-8, a byte-order mark removed).
    std::string text() const;
    std::span<const std::uint8_t> bytes() const { return _bytes; }
    std::int64_t dataSize() const { return static_cast<std::int64_t>(_bytes.size()); }

    // The file's new content (a live reload), for every holder of the asset.
    void ReplaceContent(std::vector<std::uint8_t> bytes) { _bytes = std::move(bytes); }

    std::string ToString() const override { return text(); }
    std::string TypeName() const override { return "TextAsset"; }

private:
    std::vector<std::uint8_t> _bytes;
};

}  // namespace Engine
