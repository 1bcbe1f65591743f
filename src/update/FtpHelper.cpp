#include "update/FtpHelper.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/Exceptions.h"
#include "engine/CurlEasy.h"
#include "engine/Debug.h"
#include "engine/WebException.h"
#include "filesystem/AtomicFile.h"
#include "update/TransferSetting.h"

namespace Vorn::Framework {

namespace fs = std::filesystem;

namespace {

// A remote path goes into FTP commands: a line break in it would start a command of its own.
void CheckRemotePath(const std::string& remotePath) {
    if (remotePath.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
        throw ArgumentException("A remote path may not hold line breaks or NUL: " + remotePath,
                                "remotePath");
    }
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

bool WildcardMatch(const char* pattern, const char* name) {
    if (*pattern == '\0')
        return *name == '\0';
    if (*pattern == '*')
        return WildcardMatch(pattern + 1, name) || (*name && WildcardMatch(pattern, name + 1));
    if (*name && (*pattern == '?' || *pattern == *name))
        return WildcardMatch(pattern + 1, name + 1);
    return false;
}

void LogWebError(const std::exception& e) {
    Engine::Debug::LogError(e.what());
}

}  // namespace

FtpHelper::FtpHelper(std::string uri)
    : _Uri(std::move(uri)), _Password(TransferSetting::Get().anonymousPassword) {}

FtpHelper::FtpHelper(std::string uri, std::string userName, std::string password)
    : _Uri(std::move(uri)), _UserName(std::move(userName)), _Password(std::move(password)) {}

FtpHelper::FtpHelper(std::string uri, std::string userName, std::string password, std::string proxy)
    : _Uri(std::move(uri)),
      _UserName(std::move(userName)),
      _Password(std::move(password)),
      _Proxy(std::move(proxy)) {}

FtpHelper::~FtpHelper() = default;

Engine::CurlEasy& FtpHelper::CreateRequest(const std::string& remotePath, bool asFolder) {
    CheckRemotePath(remotePath);
    std::string uri = remotePath.empty() ? _Uri : _Uri + "/" + remotePath;
    if (asFolder && !uri.ends_with("/"))
        uri += "/";
    _Request.reset();
    // Listings and byte downloads are kept in memory: bounded like any body held there.
    TransferSetting::Values setting = TransferSetting::Get();
    _Request = std::make_unique<Engine::CurlEasy>(uri, setting.Policy(setting.maxMemoryBodyBytes));
    _Request->SetLogin(_UserName, _Password);
    if (!_Proxy.empty())
        _Request->Set(CURLOPT_PROXY, _Proxy.c_str());
    return *_Request;
}

std::string FtpHelper::Fetch(Engine::CurlEasy& request) {
    std::string body;
    request.SetBodyWriter([&body](std::string_view data) {
        body.append(data);
        return true;
    });
    try {
        request.Perform();
    } catch (...) {
        _ResponseCode = request.ResponseCode();
        throw;
    }
    _ResponseCode = request.ResponseCode();
    return body;
}

std::vector<std::string> FtpHelper::ListLines(const std::string& remotePath, bool namesOnly) {
    Engine::CurlEasy& request = CreateRequest(remotePath, true);
    if (namesOnly)
        request.Set(CURLOPT_DIRLISTONLY, 1L);
    std::vector<std::string> lines;
    for (const std::string& line : SplitLines(Fetch(request))) {
        if (line.empty())
            break;
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> FtpHelper::GetAllFtpListDirectory(const std::string& remotePath) {
    return ListLines(remotePath, true);
}

std::vector<FtpFileInfo> FtpHelper::GetAllFtpListDirectoryDetails() {
    return GetAllFtpListDirectoryDetails("", true);
}

std::vector<FtpFileInfo> FtpHelper::GetAllFtpListDirectoryDetails(const std::string& remotePath,
                                                                  bool includeSub) {
    std::vector<FtpFileInfo> entries;
    try {
        for (const std::string& line : ListLines(remotePath, false)) {
            Engine::Debug::Log(line);
            auto entry = ConvertToFtpFileInfo(line);
            if (!entry)
                continue;
            if (includeSub && entry->IsDirectory) {
                entry->DirectoryList =
                    GetAllFtpListDirectoryDetails(remotePath + "/" + entry->Name + "/", true);
            }
            entries.push_back(std::move(*entry));
        }
    } catch (const Engine::WebException& e) {
        LogWebError(e);
    }
    return entries;
}

std::optional<FtpFileInfo> FtpHelper::ConvertToFtpFileInfo(const std::string& line) {
    std::vector<std::string> parts;
    std::istringstream in(line);
    for (std::string part; in >> part;)
        parts.push_back(part);
    if (parts.size() < 4)
        return std::nullopt;
    FtpFileInfo info;
    for (std::size_t i = 3; i < parts.size(); ++i) {
        if (i > 3)
            info.Name += " ";
        info.Name += parts[i];
    }
    info.CreateTime = parts[0] + " " + parts[1];
    if (line.find("<DIR>") != std::string::npos) {
        info.IsDirectory = true;
    } else {
        try {
            std::size_t used = 0;
            info.Size = std::stoll(parts[2], &used);
            if (used != parts[2].size())
                throw FormatException("Input string was not in a correct format.");
        } catch (const std::logic_error&) {
            throw FormatException("Input string was not in a correct format.");
        }
    }
    return info;
}

bool FtpHelper::ExistsRemotePath(const std::string& remotePath) {
    if (remotePath.empty())
        return true;
    // The parent folder's names hold the entry, whether it is a file or a folder.
    std::string path = remotePath;
    while (!path.empty() && (path.back() == '/' || path.back() == '\\'))
        path.pop_back();
    std::size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string parent = slash == std::string::npos ? "" : path.substr(0, slash);
    if (name.empty())
        return true;
    try {
        for (const std::string& entry : GetAllFtpListDirectory(parent)) {
            std::size_t entrySlash = entry.find_last_of('/');
            if ((entrySlash == std::string::npos ? entry : entry.substr(entrySlash + 1)) == name)
                return true;
        }
    } catch (const std::exception&) {
        return false;
    }
    return false;
}

std::string FtpHelper::RootFolder() const {
    std::size_t scheme = _Uri.find("://");
    std::size_t slash = _Uri.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    if (slash == std::string::npos)
        return {};
    std::string folder = Engine::CurlEasy::Unescape(std::string_view(_Uri).substr(slash + 1));
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    return folder;
}

void FtpHelper::Command(const std::string& verb, const std::string& remotePath) {
    // Quote commands run right after the login, before any change into the
    // root's folder: the path they name is spelled from the login folder.
    std::string folder = RootFolder();
    std::string path = folder.empty() ? remotePath : folder + "/" + remotePath;
    CheckRemotePath(path);
    Engine::CurlEasy& request = CreateRequest("", true);
    std::string command = verb + " " + path;
    curl_slist* commands = curl_slist_append(nullptr, command.c_str());
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> owner(commands,
                                                                      &curl_slist_free_all);
    request.Set(CURLOPT_QUOTE, commands);
    request.Set(CURLOPT_NOBODY, 1L);
    Fetch(request);
}

bool FtpHelper::MakeDirectory(const std::string& remotePath) {
    try {
        Command("MKD", remotePath);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void FtpHelper::TryMakeDirectory(const std::string& remotePath) {
    try {
        if (ExistsRemotePath(remotePath))
            return;
        std::size_t slash = remotePath.find_last_of("/\\");
        std::string directory = slash == std::string::npos ? "" : remotePath.substr(0, slash);
        std::string joined;
        std::size_t start = 0;
        while (start <= directory.size()) {
            std::size_t end = directory.find_first_of("/\\", start);
            if (end == std::string::npos)
                end = directory.size();
            std::string part = directory.substr(start, end - start);
            if (!part.empty()) {
                joined += (joined.empty() ? "" : "/") + part;
                MakeDirectory(joined);
            }
            start = end + 1;
        }
    } catch (const std::exception& e) {
        Engine::Debug::LogError(e.what());
    }
}

bool FtpHelper::TryRemoveDirectory(const std::string& remotePath) {
    if (remotePath.empty() || !ExistsRemotePath(remotePath))
        return false;
    try {
        Command("RMD", remotePath);
        return true;
    } catch (const Engine::WebException& e) {
        LogWebError(e);
        return false;
    }
}

bool FtpHelper::TryDeleteFile(const std::string& remotePath) {
    if (remotePath.empty() || !ExistsRemotePath(remotePath))
        return false;
    try {
        Command("DELE", remotePath);
        return true;
    } catch (const Engine::WebException& e) {
        LogWebError(e);
        return false;
    }
}

void FtpHelper::UploadFile(const std::string& localPath) {
    UploadFile(localPath, localPath, true);
}

void FtpHelper::UploadFile(const std::string& localPath, const std::string& remotePath,
                           bool isOverride) {
    if (!fs::is_regular_file(localPath)) {
        Engine::Debug::LogError("本地不存在 " + localPath + " 文件");
        return;
    }
    std::ifstream in(localPath, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    UploadFile(bytes, remotePath, isOverride);
}

void FtpHelper::UploadFile(const std::vector<std::uint8_t>& bytes, const std::string& remotePath,
                           bool isOverride) {
    TryMakeDirectory(remotePath);
    if (!isOverride && ExistsRemotePath(remotePath)) {
        Engine::Debug::LogWarning("FTP服务上面已经存在同名文件！");
        return;
    }
    try {
        Engine::CurlEasy& request = CreateRequest(remotePath);
        struct Source {
            const std::vector<std::uint8_t>& bytes;
            std::size_t sent;
        } source{bytes, 0};
        auto read =
            +[](char* buffer, std::size_t size, std::size_t count, void* user) -> std::size_t {
            auto& source = *static_cast<Source*>(user);
            // At most one 64 KiB chunk per call.
            std::size_t take =
                std::min<std::size_t>({size * count, source.bytes.size() - source.sent, 65536});
            std::copy_n(source.bytes.data() + source.sent, take, buffer);
            source.sent += take;
            return take;
        };
        request.Set(CURLOPT_UPLOAD, 1L);
        request.Set(CURLOPT_READFUNCTION, read);
        request.Set(CURLOPT_READDATA, &source);
        request.Set(CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(bytes.size()));
        Fetch(request);
    } catch (const Engine::WebException& e) {
        LogWebError(e);
    }
}

void FtpHelper::UploadFiles(const std::string& localPath, const std::string& searchPattern,
                            SearchOption searchOption) {
    std::vector<std::string> files;
    auto take = [&](const fs::directory_entry& entry) {
        if (entry.is_regular_file() &&
            WildcardMatch(searchPattern.c_str(), entry.path().filename().c_str())) {
            files.push_back(entry.path().generic_string());
        }
    };
    if (searchOption == SearchOption::AllDirectories) {
        for (const auto& entry : fs::recursive_directory_iterator(localPath))
            take(entry);
    } else {
        for (const auto& entry : fs::directory_iterator(localPath))
            take(entry);
    }
    std::sort(files.begin(), files.end());
    for (const std::string& file : files)
        UploadFile(file);
}

void FtpHelper::UploadFiles(const std::vector<std::string>& localFileList,
                            const std::string& removePathRoot) {
    for (const std::string& localPath : localFileList) {
        UploadFile(localPath, (fs::path(removePathRoot) / localPath).generic_string(), true);
    }
}

void FtpHelper::DownloadFile(const std::string& remotePath) {
    DownloadFile(remotePath, remotePath, true);
}

void FtpHelper::DownloadFile(const std::string& remotePath, const std::string& localPath,
                             bool isOverride) {
    if (!isOverride && fs::exists(localPath)) {
        Engine::Debug::LogWarning("本地 " + localPath + " 文件已存在");
        return;
    }
    try {
        auto bytes = DownloadFileBytes(remotePath);
        if (!bytes)
            return;
        fs::path target(localPath);
        if (target.has_parent_path())
            fs::create_directories(target.parent_path());
        // Written beside the target and moved over it, so a failed write keeps the old file.
        Core::FileSystem::AtomicFile::WriteAllBytes(localPath, *bytes);
    } catch (const std::exception& e) {
        Engine::Debug::LogError(e.what());
    }
}

std::optional<std::vector<std::uint8_t>> FtpHelper::DownloadFileBytes(
    const std::string& remotePath) {
    try {
        Engine::CurlEasy& request = CreateRequest(remotePath);
        std::vector<std::uint8_t> bytes;
        bytes.reserve(524288);
        request.SetBodyWriter([&bytes](std::string_view data) {
            bytes.insert(bytes.end(), data.begin(), data.end());
            return true;
        });
        request.Perform();
        _ResponseCode = request.ResponseCode();
        if (bytes.empty())
            return std::nullopt;
        return bytes;
    } catch (const std::exception& e) {
        Engine::Debug::LogError(e.what());
        return std::nullopt;
    }
}

}  // namespace Vorn::Framework
