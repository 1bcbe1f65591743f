#include "filesystem/InnerPackage.h"

#include "engine/Application.h"
#include "filesystem/VirtualPath.h"

namespace Vorn::Core::FileSystem {

namespace {
constexpr std::string_view ASSETS_PREFIX = "assets/";
}

std::string InnerPackage::_ROOT_BACKSLASH = "Assets/";
std::shared_ptr<ZipArchive> InnerPackage::_archive;
InnerPackage::EntryMap InnerPackage::_zipFileEntryDict;
InnerPackage::EntryMap InnerPackage::_zipDirectoryEntryDict;

void InnerPackage::Init() {
    Init(Engine::Application::dataPath());
}

void InnerPackage::Init(const std::string& appPackagePath) {
    std::shared_ptr<ZipArchive> archive = ZipArchive::Open(appPackagePath);
    std::uint64_t count = archive->EntryCount();
    EntryMap files(count);
    EntryMap directories;
    for (std::uint64_t i = 0; i < count; ++i) {
        std::string name = archive->EntryName(i);
        if (name.compare(0, ASSETS_PREFIX.size(), ASSETS_PREFIX) != 0)
            continue;
        std::string key = name.substr(ASSETS_PREFIX.size());
        bool directory = !key.empty() && key.back() == '/';
        std::string_view checked(key);
        if (directory)
            checked.remove_suffix(1);
        // Keys become outer paths on copy-on-write, so they pass the same check.
        VirtualPath::Check(checked, "entryName", key.empty() || directory);
        (directory || key.empty() ? directories : files).emplace(std::move(key), archive->Entry(i));
    }
    _ROOT_BACKSLASH = appPackagePath + "!assets/";
    _archive = std::move(archive);
    _zipFileEntryDict = std::move(files);
    _zipDirectoryEntryDict = std::move(directories);
}

std::string InnerPackage::GetABReadRealPath(std::string_view virtualPath) {
    return _ROOT_BACKSLASH + std::string(virtualPath);
}

std::shared_ptr<ZipArchive::EntryStream> InnerPackage::OpenReadStream(
    std::string_view virtualPath) {
    auto it = _zipFileEntryDict.find(virtualPath);
    if (it == _zipFileEntryDict.end())
        return nullptr;
    return _archive->OpenEntry(it->second);
}

bool InnerPackage::ExistsFile(std::string_view virtualPath) {
    return _zipFileEntryDict.find(virtualPath) != _zipFileEntryDict.end();
}

bool InnerPackage::ExistsDirectory(std::string_view virtualPath) {
    return _zipDirectoryEntryDict.find(virtualPath) != _zipDirectoryEntryDict.end();
}

}  // namespace Vorn::Core::FileSystem
