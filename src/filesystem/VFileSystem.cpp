#include "filesystem/VFileSystem.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "base/Exceptions.h"
#include "core/VornException.h"
#include "engine/Application.h"
#include "filesystem/AtomicFile.h"
#include "filesystem/FileStream.h"
#include "filesystem/InnerPackage.h"
#include "filesystem/OuterPackage.h"
#include "filesystem/VirtualPath.h"

namespace Vorn::Core::FileSystem {

namespace fs = std::filesystem;

std::vector<std::uint8_t> VFileSystem::_byteBuffer;

namespace {

constexpr std::size_t FIRST_BUFFER_SIZE = 524288;
constexpr std::size_t CHUNK_SIZE = 2048;

// Plain stat: this runs on every read, and a std::filesystem::path costs more
// than the call itself.
bool IsFile(const std::string& real) {
    struct stat info;
    return ::stat(real.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The outer file a read would use, or empty when there is none. The symlink
// check runs only for a file that exists: a read that goes to the inner package
// touches nothing on disk, and the check costs more than the read of a small file.
std::string OuterFileToRead(std::string_view virtualPath) {
    std::string real = OuterPackage::GetRealPath(virtualPath);
    if (!IsFile(real))
        return {};
    return OuterPackage::GetCheckedRealPath(virtualPath);
}

std::vector<std::uint8_t> ReadRealFile(const std::string& real) {
    FileStream file(real, FileMode::Open, FileAccess::Read);
    return file.ReadToEnd();
}

}  // namespace

std::shared_ptr<Stream> VFileSystem::OpenFile(std::string_view virtualPath, FileMode fileMode,
                                              FileAccess fileAccess) {
    VirtualPath::Check(virtualPath, "virtualPath");
    if (fileAccess == FileAccess::Read && fileMode != FileMode::Open) {
        throw ArgumentException("'fileMode' and 'fileAccess' do not cooperate.");
    }
    if (fileAccess == FileAccess::Read) {
        std::string outerFile = OuterFileToRead(virtualPath);
        if (outerFile.empty())
            return InnerPackage::OpenReadStream(virtualPath);
        return std::make_shared<FileStream>(outerFile, fileMode, fileAccess);
    }
    std::string real = OuterPackage::GetCheckedRealPath(virtualPath);
    bool outerExists = IsFile(real);
    if (!outerExists && InnerPackage::ExistsFile(virtualPath)) {
        switch (fileMode) {
            case FileMode::Truncate:
                CreateParentDirectory(virtualPath);
                return std::make_shared<FileStream>(real, FileMode::CreateNew, fileAccess);
            case FileMode::CreateNew:
                throw IOException("Could not create file \"" + std::string(virtualPath) +
                                  "\". File already exists.");
            case FileMode::Create:
                CreateParentDirectory(virtualPath);
                return std::make_shared<FileStream>(real, FileMode::Create, fileAccess);
            default:
                CreateParentDirectory(virtualPath);
                OuterPackage::CopyFromInternal(virtualPath);
                return std::make_shared<FileStream>(real, fileMode, fileAccess);
        }
    }
    return std::make_shared<FileStream>(real, fileMode, fileAccess);
}

std::vector<std::uint8_t> VFileSystem::ReadAllBytes(std::string_view virtualPath) {
    VirtualPath::Check(virtualPath, "virtualPath");
    std::string outerFile = OuterFileToRead(virtualPath);
    if (!outerFile.empty())
        return ReadRealFile(outerFile);
    auto inner = InnerPackage::OpenReadStream(virtualPath);
    if (!inner)
        throw FileNotFoundException("Could not find file '" + std::string(virtualPath) + "'.");
    // The stream closes when `inner` goes, on errors too.
    if (inner->IsCompressed()) {
        if (_byteBuffer.empty())
            _byteBuffer.resize(FIRST_BUFFER_SIZE);
        std::size_t filled = 0;
        while (true) {
            if (filled + CHUNK_SIZE > _byteBuffer.size()) {
                // Doubling keeps the bytes read so far; the buffer never shrinks.
                _byteBuffer.resize(_byteBuffer.size() * 2);
            }
            std::size_t got =
                inner->Read(std::span<std::uint8_t>(_byteBuffer).subspan(filled, CHUNK_SIZE));
            filled += got;
            if (got < CHUNK_SIZE)
                break;
        }
        return {_byteBuffer.begin(), _byteBuffer.begin() + static_cast<std::ptrdiff_t>(filled)};
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(inner->Length()));
    std::size_t got = inner->Read(bytes);
    if (got != bytes.size()) {
        throw VornException("Length not match, stream length is " + std::to_string(bytes.size()) +
                            ", read length is " + std::to_string(got));
    }
    return bytes;
}

std::string VFileSystem::ReadAllText(std::string_view virtualPath, Encoding encoding) {
    VirtualPath::Check(virtualPath, "virtualPath");
    std::string outerFile = OuterFileToRead(virtualPath);
    if (!outerFile.empty())
        return TextEncoding::Decode(ReadRealFile(outerFile), encoding);
    auto inner = InnerPackage::OpenReadStream(virtualPath);
    if (!inner)
        throw FileNotFoundException("Could not find file '" + std::string(virtualPath) + "'.");
    return TextEncoding::Decode(inner->ReadToEnd(), encoding);
}

std::vector<std::string> VFileSystem::ReadAllLines(std::string_view virtualPath,
                                                   Encoding encoding) {
    return TextEncoding::SplitLines(ReadAllText(virtualPath, encoding));
}

void VFileSystem::WriteAllBytes(std::string_view virtualPath, std::span<const std::uint8_t> bytes) {
    VirtualPath::Check(virtualPath, "virtualPath");
    std::string real = OuterPackage::GetCheckedRealPath(virtualPath);
    CreateParentDirectory(virtualPath);
    AtomicFile::WriteAllBytes(real, bytes);
}

std::string VFileSystem::GetABReadRealPath(std::string_view virtualPath) {
    VirtualPath::Check(virtualPath, "virtualPath");
    std::string outerFile = OuterFileToRead(virtualPath);
    if (!outerFile.empty())
        return outerFile;
    return InnerPackage::GetABReadRealPath(virtualPath);
}

bool VFileSystem::Exists(std::string_view virtualPath) {
    return ExistsFile(virtualPath) || ExistsDirectory(virtualPath);
}

bool VFileSystem::ExistsFile(std::string_view virtualPath) {
    VirtualPath::Check(virtualPath, "virtualPath");
    return IsFile(OuterPackage::GetRealPath(virtualPath)) || InnerPackage::ExistsFile(virtualPath);
}

bool VFileSystem::ExistsDirectory(std::string_view virtualPath) {
    VirtualPath::Check(virtualPath, "virtualPath");
    std::error_code error;
    return fs::is_directory(OuterPackage::GetRealPath(virtualPath), error) ||
           InnerPackage::ExistsDirectory(virtualPath);
}

void VFileSystem::CreateDirectory(std::string_view virtualPath) {
    VirtualPath::Check(virtualPath, "virtualPath");
    std::string real = OuterPackage::GetCheckedRealPath(virtualPath);
    std::error_code error;
    fs::create_directories(real, error);
    if (error)
        throw IOException("Could not create the folder '" + real + "': " + error.message() + ".");
}

void VFileSystem::CreateParentDirectory(std::string_view virtualPath) {
    VirtualPath::Check(virtualPath, "virtualPath");
    std::size_t slash = virtualPath.rfind('/');
    if (slash == std::string_view::npos || slash == 0)
        return;
    CreateDirectory(virtualPath.substr(0, slash));
}

std::string VFileSystem::GetRealPath(std::string_view virtualPath) {
    VirtualPath::Check(virtualPath, "virtualPath");
    return "Assets/" + std::string(virtualPath);
}

std::string VFileSystem::GetVirtualPath(std::string_view fullPath) {
    if (fullPath.empty())
        throw ArgumentNullException("realPath");
    std::string path(fullPath);
    for (char& c : path) {
        if (c == '\\')
            c = '/';
    }
    std::string prefix = Engine::Application::dataPath() + "/";
    std::size_t at = path.find(prefix);
    if (at == std::string::npos)
        throw ArgumentException("'" + path + "' is not a valid full path!");
    return path.substr(at + prefix.size());
}

}  // namespace Vorn::Core::FileSystem
