#include "filesystem/FolderPackage.h"

#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <system_error>

#include "base/Exceptions.h"
#include "filesystem/FileStream.h"

namespace Vorn::Core::FileSystem {

namespace fs = std::filesystem;

namespace {

// Plain stat: this runs on every read, and a std::filesystem::path costs more
// than the call itself.
bool IsFile(const std::string& real) {
    struct stat info;
    return ::stat(real.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

FolderPackage::FolderPackage(std::string root) {
    std::error_code error;
    fs::create_directories(root, error);
    if (error || !fs::is_directory(root)) {
        throw IOException("Could not create the folder '" + root + "': " + error.message() + ".");
    }
    _canonicalRoot = fs::weakly_canonical(fs::absolute(root)).string();
    _ROOT_BACKSLASH = root + "/";
    _ROOT = std::move(root);
}

bool FolderPackage::ExistsFile(std::string_view path) const {
    return IsFile(RealPath(path));
}

bool FolderPackage::ExistsDirectory(std::string_view path) const {
    std::error_code error;
    return fs::is_directory(RealPath(path), error);
}

std::string FolderPackage::CheckedRealPath(std::string_view path) const {
    std::string real = RealPath(path);
    std::error_code error;
    fs::path resolved = fs::weakly_canonical(fs::absolute(real), error);
    std::string text = resolved.string();
    bool inside = !error && text.compare(0, _canonicalRoot.size(), _canonicalRoot) == 0 &&
                  (text.size() == _canonicalRoot.size() || text[_canonicalRoot.size()] == '/');
    if (!inside) {
        throw ArgumentException(
            "The path '" + std::string(path) + "' leads out of the package root.", "virtualPath");
    }
    return real;
}

std::string FolderPackage::FileToRead(std::string_view path) const {
    if (!ExistsFile(path))
        return {};
    return CheckedRealPath(path);
}

std::shared_ptr<Stream> FolderPackage::OpenRead(std::string_view path) const {
    std::string real = FileToRead(path);
    if (real.empty())
        return nullptr;
    return std::make_shared<FileStream>(real, FileMode::Open, FileAccess::Read);
}

std::vector<std::uint8_t> FolderPackage::ReadAll(std::string_view path) const {
    auto stream = OpenRead(path);
    if (!stream)
        throw FileNotFoundException("Could not find file '" + std::string(path) + "'.");
    return stream->ReadToEnd();
}

std::vector<std::string> FolderPackage::Enumerate(std::string_view folder) const {
    std::set<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(CheckedRealPath(folder), error), end; !error && it != end;
         it.increment(error)) {
        std::string name = it->path().filename().string();
        names.insert(it->is_directory(error) ? name + "/" : name);
    }
    return {names.begin(), names.end()};
}

}  // namespace Vorn::Core::FileSystem
