#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Engine {
class Object;
}

namespace Vorn::Framework::Asset {

// The shared handle of one loaded asset, counted by its holders. A loader keeps
// one handle per cached path and hands the same one to every request for it; a
// caller that keeps the asset beyond the call or callback that gave it Retains
// once and Releases once when done. Users never destroy the asset themselves.
// Main thread only.
class IAssetRef {
public:
    virtual ~IAssetRef() = default;
    virtual void Retain() = 0;
    virtual void Release() = 0;
    virtual std::int32_t RefCount() const = 0;
    // Null when the load found nothing (or the asset has been unloaded).
    virtual std::shared_ptr<Engine::Object> AssetObject() const = 0;
    virtual const std::string& AssetName() const = 0;
    virtual const std::string& AssetPath() const = 0;
};

}  // namespace Vorn::Framework::Asset
