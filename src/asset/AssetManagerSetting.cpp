/*
 * Turns the JSON setting text into a setting record that starts from the defaults and takes over
 * the keys that are present. FromJson parses the root, then the Read overloads each fill one field
 * while Nested finds the inner records. Failures from both kinds of helper meet in one flag, and
 * one bad value rejects the whole text, so a caller gets either a complete record or nullopt.
 */
#include "asset/AssetManagerSetting.h"

#include <nlohmann/json.hpp>

#include <limits>

namespace Vorn::Framework::Asset {

namespace {

using Json = nlohmann::json;

// Each reader leaves the field as it is when the key is absent and fails when
// it holds another kind of value.
bool Read(const Json& object, const char* key, bool& field) {
    auto it = object.find(key);
    if (it == object.end())
        return true;
    if (!it->is_boolean())
        return false;
    field = it->get<bool>();
    return true;
}

// The value is fetched as 64 bits and then checked against the 32-bit range, so 3000000000 is
// refused and not wrapped to a negative number.
bool Read(const Json& object, const char* key, std::int32_t& field) {
    auto it = object.find(key);
    if (it == object.end())
        return true;
    if (!it->is_number_integer())
        return false;
    auto value = it->get<std::int64_t>();
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        return false;
    }
    field = static_cast<std::int32_t>(value);
    return true;
}

bool Read(const Json& object, const char* key, std::string& field) {
    auto it = object.find(key);
    if (it == object.end())
        return true;
    if (!it->is_string())
        return false;
    field = it->get<std::string>();
    return true;
}

// A nested record: absent keeps defaults, null too (as a JSON reader of records does).
const Json* Nested(const Json& object, const char* key, bool& ok) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    if (!it->is_object()) {
        ok = false;
        return nullptr;
    }
    return &*it;
}

}  // namespace

std::optional<AssetManagerSetting> AssetManagerSetting::FromJson(std::string_view json) {
    Json root;
    try {
        root = Json::parse(json);
    } catch (const Json::exception&) {
        return std::nullopt;
    }
    if (!root.is_object())
        return std::nullopt;
    AssetManagerSetting setting;
    bool ok = Read(root, "usebundleLoader", setting.usebundleLoader) &&
              Read(root, "removeFileExtension", setting.removeFileExtension);
    // Nested runs even after a failed read, and the leading "ok &&" keeps a later success from
    // covering up that failure.
    if (const Json* resources = Nested(root, "resourceLoaderSetting", ok)) {
        ResourceLoaderSetting& r = setting.resourceLoaderSetting;
        ok = ok && Read(*resources, "MaxLoadingNum", r.MaxLoadingNum) &&
             Read(*resources, "AddScenePathPrefix", r.AddScenePathPrefix) &&
             Read(*resources, "ScenePathPrefix", r.ScenePathPrefix);
    }
    if (const Json* bundles = Nested(root, "bundleLoaderSetting", ok)) {
        if (const Json* collector = Nested(*bundles, "defaultBundleCollectorSetting", ok)) {
            ok = ok &&
                 Read(*collector, "maxGcNumPerFrame",
                      setting.bundleLoaderSetting.defaultBundleCollectorSetting.maxGcNumPerFrame);
        }
    }
    if (!ok)
        return std::nullopt;
    return setting;
}

}  // namespace Vorn::Framework::Asset
