#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Engine {
class CurlEasy;
}

namespace Vorn::Framework {

// One entry of a detailed FTP listing.
struct FtpFileInfo {
    std::string Name;
    bool IsDirectory = false;
    std::vector<FtpFileInfo> DirectoryList;
    std::string CreateTime;
    std::int64_t Size = -1;
};

// How far UploadFiles looks into a folder.
enum class SearchOption { TopDirectoryOnly = 0, AllDirectories = 1 };

// A blocking FTP client bound to one server root: listings, existence checks,
// folders, uploads, downloads and deletions. Remote paths are relative to the
// root. Failures are written to the log where each operation says so. The
// thread that calls it blocks for the exchange; one thread at a time.
class FtpHelper {
public:
    // Anonymous login, with the placeholder password of TransferSetting.
    explicit FtpHelper(std::string uri);
    FtpHelper(std::string uri, std::string userName, std::string password);
    // `proxy`: a proxy URL used for every request (empty: none).
    FtpHelper(std::string uri, std::string userName, std::string password, std::string proxy);
    virtual ~FtpHelper();
    FtpHelper(const FtpHelper&) = delete;
    FtpHelper& operator=(const FtpHelper&) = delete;

    // Names from "NLST"; failures reach the caller.
    std::vector<std::string> GetAllFtpListDirectory(const std::string& remotePath = "");
    // Entries from "LIST"; without arguments the root with its sub-folders.
    std::vector<FtpFileInfo> GetAllFtpListDirectoryDetails();
    std::vector<FtpFileInfo> GetAllFtpListDirectoryDetails(const std::string& remotePath,
                                                           bool includeSub);
    // One "LIST" line: date, time, then "<DIR>" or a size, then the name.
    virtual std::optional<FtpFileInfo> ConvertToFtpFileInfo(const std::string& line);

    bool ExistsRemotePath(const std::string& remotePath);
    bool MakeDirectory(const std::string& remotePath);
    void TryMakeDirectory(const std::string& remotePath);
    bool TryRemoveDirectory(const std::string& remotePath);
    bool TryDeleteFile(const std::string& remotePath);

    void UploadFile(const std::string& localPath);
    void UploadFile(const std::string& localPath, const std::string& remotePath,
                    bool isOverride = true);
    void UploadFile(const std::vector<std::uint8_t>& bytes, const std::string& remotePath,
                    bool isOverride = true);
    void UploadFiles(const std::string& localPath, const std::string& searchPattern = "*",
                     SearchOption searchOption = SearchOption::TopDirectoryOnly);
    void UploadFiles(const std::vector<std::string>& localFileList,
                     const std::string& removePathRoot);
    void DownloadFile(const std::string& remotePath);
    void DownloadFile(const std::string& remotePath, const std::string& localPath,
                      bool isOverride = true);
    std::optional<std::vector<std::uint8_t>> DownloadFileBytes(const std::string& remotePath);

    // The last exchange's reply code (0 before any).
    long LastResponseCode() const { return _ResponseCode; }

private:
    // A request for `remotePath` (the root when empty) with the login, time-outs and proxy.
    Engine::CurlEasy& CreateRequest(const std::string& remotePath, bool asFolder = false);
    std::string Fetch(Engine::CurlEasy& request);
    // The folder of the root URI, decoded ("ftp://host/a%20b/c/" gives "a b/c").
    std::string RootFolder() const;
    // Sends one command that names a path ("MKD", "RMD", "DELE") after the
    // login, the path taken below the root URI's folder.
    void Command(const std::string& verb, const std::string& remotePath);
    std::vector<std::string> ListLines(const std::string& remotePath, bool namesOnly);

    std::string _Uri;
    std::string _UserName = "anonymous";
    std::string _Password;
    std::string _Proxy;
    std::unique_ptr<Engine::CurlEasy> _Request;
    long _ResponseCode = 0;
};

}  // namespace Vorn::Framework
