/*
 * Hands a finished load to one requester, skipping an empty callback and logging any
 * std::exception it throws.
 */
#include "asset/AssetLoadCallbackData.h"

#include "engine/Debug.h"

namespace Vorn::Framework::Asset {

void AssetLoadCallbackData::Execute(const std::shared_ptr<IAssetRef>& assetRef) const {
    if (!_callback)
        return;
    try {
        _callback(assetRef, _param);
    } catch (const std::exception& e) {
        Engine::Debug::LogException(e);
    }
}

}  // namespace Vorn::Framework::Asset
