#include "filesystem/OuterPackage.h"

#include <filesystem>
#include <system_error>

#include "base/DiskChanges.h"
#include "base/Exceptions.h"
#include "base/RelativePath.h"
#include "core/VornException.h"
#include "engine/Application.h"
#include "filesystem/AtomicFile.h"
#include "filesystem/InnerPackage.h"

namespace Vorn::Core::FileSystem {

namespace fs = std::filesystem;

std::shared_ptr<FolderPackage> OuterPackage::_package;
std::vector<std::uint8_t> OuterPackage::_CopyCache(131072);

void OuterPackage::Init() {
    Init(Engine::Application::persistentDataPath());
}

void OuterPackage::Init(const std::string& persistentDataPath) {
    if (persistentDataPath.empty())
        throw ArgumentNullException("persistentDataPath");
    // The root stays absolute: without its leading '/' it would be resolved
    // against whatever the working folder is.
    _package = std::make_shared<FolderPackage>(persistentDataPath + "/OuterPackage");
}

const FolderPackage& OuterPackage::Package() {
    // Before Init there is no root, and every real path would be a path from
    // the working folder or the file system's root.
    if (!_package)
        throw InvalidOperationException("OuterPackage is not initialised.");
    return *_package;
}

std::string OuterPackage::GetRealPath(std::string_view virtualPath) {
    const FolderPackage& package = Package();
    RelativePath::Check(virtualPath, "virtualPath", true);
    return package.RealPath(virtualPath);
}

std::string OuterPackage::GetCheckedRealPath(std::string_view virtualPath) {
    const FolderPackage& package = Package();
    RelativePath::Check(virtualPath, "virtualPath", true);
    return package.CheckedRealPath(virtualPath);
}

void OuterPackage::CopyFromInternal(std::string_view vitualPath) {
    CopyFromInternal(vitualPath, _CopyCache);
}

void OuterPackage::CopyFromInternal(std::string_view vitualPath, std::span<std::uint8_t> buffer) {
    if (buffer.empty())
        throw ArgumentException("The copy buffer is empty.", "buffer");
    std::string real = GetCheckedRealPath(vitualPath);
    auto inner = InnerPackage::OpenReadStream(vitualPath);
    if (!inner)
        throw FileNotFoundException("Could not find file '" + std::string(vitualPath) + "'.");
    // The copy is made beside the target and appears only when complete, so a
    // failed copy never leaves a partial file for later reads.
    AtomicFile copy(real);
    std::int64_t remaining = inner->Length();
    while (remaining > 0) {
        std::size_t want =
            static_cast<std::size_t>(std::min<std::int64_t>(remaining, buffer.size()));
        std::size_t got = inner->Read(buffer.first(want));
        if (got < want)
            throw VornException("Some thing wrong in read count!");
        copy.Stream().Write(buffer.first(got));
        remaining -= static_cast<std::int64_t>(got);
    }
    inner->Close();
    copy.Commit(false);
}

void OuterPackage::Clear() {
    const std::string& root = Package().Root();
    std::error_code error;
    if (fs::exists(root, error))
        fs::remove_all(root);
    DiskChanges::Note();
}

}  // namespace Vorn::Core::FileSystem
