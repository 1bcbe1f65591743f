#include "update/MD5FileHotfix.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>

#include "base/Exceptions.h"
#include "base/Md5.h"
#include "base/RelativePath.h"
#include "core/VornCore.h"
#include "filesystem/OuterPackage.h"

namespace Vorn::Framework {

namespace fs = std::filesystem;
using Core::FileSystem::OuterPackage;

namespace {

// A plain file already on disk with the listed size and MD5 needs no download
// (a run that was interrupted after it landed, or nothing changed). A link is
// never taken for the file: it is fetched again and replaced.
bool AlreadyInPlace(const std::string& realPath, const MD5FileInfo& info) {
    std::error_code error;
    if (!fs::is_regular_file(fs::symlink_status(realPath, error)))
        return false;
    auto size = fs::file_size(realPath, error);
    if (error || static_cast<std::int64_t>(size) != info.Size)
        return false;
    try {
        return Md5::OfFile(realPath) == info.MD5;
    } catch (const std::exception&) {
        return false;
    }
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Lists written on Windows separate folders with '\'.
std::string ListPath(const std::string& name) {
    std::string path = name;
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// Refuses a name that does not plainly name one file: an empty, "." or ".."
// segment ("a/..", "a//b", "a/") names a folder or another file than it says.
void CheckSegments(const std::string& name) {
    if (!Vorn::RelativePath::IsNormal(ListPath(name)))
        throw ArgumentException("The list name '" + name + "' does not name a file.", "name");
}

}  // namespace

std::string MD5FileHotfix::SwitchLocalFileName(const std::string& fileName) {
    return OuterPackage::GetCheckedRealPath(RelativePath + ListPath(fileName));
}

std::string MD5FileHotfix::SwitchRemoteFileName(const std::string& fileName) {
    static const char* HEX = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char c : ListPath(fileName)) {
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

bool MD5FileHotfix::LocalFileMatches(const MD5FileInfo& info) {
    return AlreadyInPlace(SwitchLocalFileName(info.Name), info);
}

void MD5FileHotfix::CheckListNames(const MD5FileDictionary& list) {
    // The updater's own files: the local list (and the temporary file it is
    // written through) and the folder the remote list is downloaded to. Compared
    // without case, for file systems that do not tell case apart.
    std::string listPath = Lower(RelativePath + GetVersionName());
    std::set<std::string> paths;
    for (const MD5FileInfo& info : list) {
        Vorn::RelativePath::Check(info.Name, "name");
        Vorn::RelativePath::Check(RelativePath + info.Name, "name");
        CheckSegments(info.Name);
        std::string path = Lower(RelativePath + ListPath(info.Name));
        if (path == listPath || path == listPath + ".part" || path.starts_with("temp_download/")) {
            throw ArgumentException(
                "The list name '" + info.Name + "' collides with a file of the updater.", "name");
        }
        if (!paths.insert(path).second) {
            throw ArgumentException(
                "The list name '" + info.Name + "' names the same file as another entry.", "name");
        }
    }
    // A name that is another's temporary file would be written by two transfers.
    for (const std::string& path : paths) {
        if (path.ends_with(".part") && paths.contains(path.substr(0, path.size() - 5))) {
            throw ArgumentException(
                "The list name '" + path + "' collides with the temporary file of another entry.",
                "name");
        }
    }
}

std::vector<std::string> MD5FileHotfix::CompareVersion(const std::string& newVersionPath) {
    _remoteList = MD5Manager::DecodeMD5Version(newVersionPath);
    // A list is outside input: one bad name fails the run before any download.
    CheckListNames(_remoteList);
    std::optional<MD5FileDictionary> local;
    try {
        local = MD5Manager::DecodeMD5Version(SwitchLocalFileName(GetVersionName()));
    } catch (const std::exception&) {
        local.reset();
    }
    std::vector<std::string> names = _CompareMD5Version(local ? &*local : nullptr, _remoteList);
    std::erase_if(names, [this](const std::string& name) {
        return LocalFileMatches(*_remoteList.Find(name));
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
        // A file both lists agree on is still taken when the file on disk is not
        // what they say (damaged or deleted since): the lists alone would keep
        // every later run failing on it.
        const MD5FileInfo* mine = local->Find(info.Name);
        if (!mine || mine->MD5 != info.MD5 || !LocalFileMatches(info))
            names.push_back(info.Name);
    }
    return names;
}

}  // namespace Vorn::Framework
