/*
 * Counts the users of one combined atlas and destroys its texture on the last release, after which
 * both texture getters return null.
 */
#include "asset/texture/CombineTextureAssetRef.h"

#include "engine/content/Texture2D.h"

namespace Vorn::Framework::Texture {

CombineTextureAssetRef::CombineTextureAssetRef(std::string textureId,
                                               std::shared_ptr<Engine::Texture2D> atlas,
                                               std::vector<Engine::RectInt> rectList)
    : _assetName(std::move(textureId)),
      _assetObject(std::move(atlas)),
      _rectList(std::move(rectList)) {}

void CombineTextureAssetRef::Release() {
    // The count starts at 0, so a holder calls Retain before its Release. Once the texture is
    // gone, the null check stops a further call from destroying it twice.
    --_refCount;
    if (_refCount > 0 || !_assetObject)
        return;
    Engine::Object::Destroy(_assetObject);
    _assetObject = nullptr;
}

std::shared_ptr<Engine::Object> CombineTextureAssetRef::AssetObject() const {
    return texture();
}

std::shared_ptr<Engine::Texture2D> CombineTextureAssetRef::texture() const {
    return Engine::Object::IsNull(_assetObject) ? nullptr : _assetObject;
}

}  // namespace Vorn::Framework::Texture
