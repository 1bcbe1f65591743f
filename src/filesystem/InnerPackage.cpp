/*
 * Holds one ZIP package in static state and passes lookups on to it. Until an Init succeeds,
 * lookups answer false or null instead of raising.
 */
#include "filesystem/InnerPackage.h"

#include "engine/Application.h"

namespace Vorn::Core::FileSystem {

std::string InnerPackage::_ROOT_BACKSLASH = "Assets/";
std::shared_ptr<ZipPackage> InnerPackage::_package;

void InnerPackage::Init() {
    Init(Engine::Application::dataPath());
}

void InnerPackage::Init(const std::string& appPackagePath) {
    // Opened into a local first, so that if this throws, the root text and the package still
    // belong together.
    std::shared_ptr<ZipPackage> package = ZipPackage::Open(appPackagePath);
    _ROOT_BACKSLASH = appPackagePath + "!assets/";
    _package = std::move(package);
}

std::string InnerPackage::GetABReadRealPath(std::string_view virtualPath) {
    // Only joins text, without a lookup: "x.apk" and "a/b" give "x.apk!assets/a/b".
    return _ROOT_BACKSLASH + std::string(virtualPath);
}

std::shared_ptr<EntryStream> InnerPackage::OpenReadStream(std::string_view virtualPath) {
    return _package ? _package->OpenEntry(virtualPath) : nullptr;
}

bool InnerPackage::ExistsFile(std::string_view virtualPath) {
    return _package && _package->ExistsFile(virtualPath);
}

bool InnerPackage::ExistsDirectory(std::string_view virtualPath) {
    return _package && _package->ExistsDirectory(virtualPath);
}

}  // namespace Vorn::Core::FileSystem
