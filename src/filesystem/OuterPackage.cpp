#include "filesystem/OuterPackage.h"

#include <filesystem>
#include <system_error>

#include "base/Exceptions.h"
#include "core/VornException.h"
#include "engine/Application.h"
#include "filesystem/AtomicFile.h"
#include "filesystem/InnerPackage.h"
#include "filesystem/VirtualPath.h"

namespace Vorn::Core::FileSystem {

namespace fs = std::filesystem;

std::string OuterPackage::_ROOT;
std::string OuterPackage::_ROOT_BACKSLASH;
std::string OuterPackage::_canonicalRoot;
std::vector<std::uint8_t> OuterPackage::_CopyCache(131072);

void OuterPackage::Init() {
    Init(Engine::Application::persistentDataPath());
}

void OuterPackage::Init(const std::string& persistentDataPath) {
    if (persistentDataPath.empty())
        throw ArgumentNullException("persistentDataPath");
    // The root stays absolute: without its leading '/' it would be resolved
    // against whatever the working folder is.
    std::string root = persistentDataPath + "/OuterPackage";
    std::error_code error;
    fs::create_directories(root, error);
    if (error || !fs::is_directory(root)) {
        throw IOException("Could not create the folder '" + root + "': " + error.message() + ".");
    }
    _canonicalRoot = fs::weakly_canonical(fs::absolute(root)).string();
    _ROOT = root;
    _ROOT_BACKSLASH = root + "/";
}

void OuterPackage::CheckInitialized() {
    // Before Init the root is empty, and every real path would be a path from
    // the working folder or the file system's root.
    if (_ROOT.empty())
        throw InvalidOperationException("OuterPackage is not initialised.");
}

std::string OuterPackage::GetRealPath(std::string_view virtualPath) {
    CheckInitialized();
    VirtualPath::Check(virtualPath, "virtualPath", true);
    return _ROOT_BACKSLASH + std::string(virtualPath);
}

std::string OuterPackage::GetCheckedRealPath(std::string_view virtualPath) {
    std::string real = GetRealPath(virtualPath);
    std::error_code error;
    fs::path resolved = fs::weakly_canonical(fs::absolute(real), error);
    std::string text = resolved.string();
    bool inside = !error && text.compare(0, _canonicalRoot.size(), _canonicalRoot) == 0 &&
                  (text.size() == _canonicalRoot.size() || text[_canonicalRoot.size()] == '/');
    if (!inside) {
        throw ArgumentException(
            "The path '" + std::string(virtualPath) + "' leads out of the package root.",
            "virtualPath");
    }
    return real;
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
    CheckInitialized();
    std::error_code error;
    if (fs::exists(_ROOT, error))
        fs::remove_all(_ROOT);
}

}  // namespace Vorn::Core::FileSystem
