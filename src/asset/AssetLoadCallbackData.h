#pragma once

#include <any>
#include <memory>

#include "asset/IResourceLoader.h"

namespace Vorn::Framework::Asset {

// One waiting requester of a load: its callback and its parameter. Main thread only.
class AssetLoadCallbackData {
public:
    AssetLoadCallbackData(AssetLoadCallback callback, std::any param)
        : _callback(std::move(callback)), _param(std::move(param)) {}

    // Calls the callback with the handle and the parameter. What the callback
    // throws is logged as an exception and goes no further, so the other
    // requesters of the same load are still called.
    void Execute(const std::shared_ptr<IAssetRef>& assetRef) const;

private:
    AssetLoadCallback _callback;
    std::any _param;
};

}  // namespace Vorn::Framework::Asset
