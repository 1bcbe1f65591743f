#include "update/MD5FileHotfix.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "base/Md5.h"
#include "base/RelativePath.h"
#include "core/VornCore.h"
#include "filesystem/OuterPackage.h"

namespace Vorn::Framework {

namespace fs = std::filesystem;
using Core::FileSystem::OuterPackage;

namespace {

// A file already on disk with the listed size and MD5 needs no download (a
// run that was interrupted after it landed).
bool AlreadyInPlace(const std::string& realPath, const MD5FileInfo& info) {
    std::error_code error;
    auto size = fs::file_size(realPath, error);
    if (error || static_cast<std::int64_t>(size) != info.Size)
        return false;
    try {
        return Md5::OfFile(realPath) == info.MD5;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

std::string MD5FileHotfix::SwitchLocalFileName(const std::string& fileName) {
    return OuterPackage::GetCheckedRealPath(RelativePath + fileName);
}

std::string MD5FileHotfix::SwitchRemoteFileName(const std::string& fileName) {
    static const char* HEX = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char c : fileName) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || c == '/') {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += HEX[c >> 4];
            encoded += HEX[c & 15];
        }
    }
    return RootUri() + encoded;
}

std::vector<std::string> MD5FileHotfix::CompareVersion(const std::string& newVersionPath) {
    _remoteList = MD5Manager::DecodeMD5Version(newVersionPath);
    // A list is outside input: one bad name fails the run before any download.
    // A name is a path below the update's own folder, remote and local alike.
    for (const MD5FileInfo& info : _remoteList) {
        Vorn::RelativePath::Check(info.Name, "name");
        Vorn::RelativePath::Check(RelativePath + info.Name, "name");
    }
    std::optional<MD5FileDictionary> local;
    try {
        local = MD5Manager::DecodeMD5Version(SwitchLocalFileName(GetVersionName()));
    } catch (const std::exception&) {
        local.reset();
    }
    std::vector<std::string> names = _CompareMD5Version(local ? &*local : nullptr, _remoteList);
    std::erase_if(names, [this](const std::string& name) {
        return AlreadyInPlace(SwitchLocalFileName(name), *_remoteList.Find(name));
    });
    return names;
}

std::vector<std::string> MD5FileHotfix::_CompareMD5Version(const MD5FileDictionary* local,
                                                           const MD5FileDictionary& remote) {
    std::vector<std::string> names;
    for (const MD5FileInfo& info : remote) {
        if (!local) {
            VornCore::Log(info.Name);
            names.push_back(info.Name);
            continue;
        }
        const MD5FileInfo* mine = local->Find(info.Name);
        if (!mine || mine->MD5 != info.MD5)
            names.push_back(info.Name);
    }
    return names;
}

}  // namespace Vorn::Framework
