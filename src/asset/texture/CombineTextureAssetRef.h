#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "asset/IAssetRef.h"
#include "engine/Rect.h"

namespace Engine {
class Object;
class Texture2D;
}  // namespace Engine

namespace Vorn::Framework::Texture {

// A combined atlas handed out by the texture combiner: its texture, the id
// of its sources and where each source landed. The last Release destroys the
// atlas texture; the combiner builds a new one on the next request. Main
// thread only.
class CombineTextureAssetRef : public Asset::IAssetRef {
public:
    CombineTextureAssetRef(std::string textureId, std::shared_ptr<Engine::Texture2D> atlas,
                           std::vector<Engine::RectInt> rectList);

    void Retain() override { ++_refCount; }
    void Release() override;
    std::int32_t RefCount() const override { return _refCount; }
    std::shared_ptr<Engine::Object> AssetObject() const override;
    const std::string& AssetName() const override { return _assetName; }
    const std::string& AssetPath() const override { return _assetName; }

    // The atlas texture, or null once it has been released.
    std::shared_ptr<Engine::Texture2D> texture() const;
    // One place per source, in the order of the sources.
    const std::vector<Engine::RectInt>& RectList() const { return _rectList; }

private:
    std::string _assetName;
    std::int32_t _refCount = 0;
    std::shared_ptr<Engine::Texture2D> _assetObject;
    std::vector<Engine::RectInt> _rectList;
};

}  // namespace Vorn::Framework::Texture
