/*
 * Hands out the held object, or null once the engine counts it as null.
 */
#include "asset/ResourceAssetRef.h"

#include "engine/Object.h"

namespace Vorn::Framework::Asset {

std::shared_ptr<Engine::Object> ResourceAssetRef::AssetObject() const {
    return Engine::Object::IsNull(_assetObject) ? nullptr : _assetObject;
}

}  // namespace Vorn::Framework::Asset
