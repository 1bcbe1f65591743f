/*
 * Serves virtual paths from two packages: reads ask the outer package first and fall back to the
 * inner one, and changes land in the outer one. Public calls that take a virtual path check it
 * before asking a package, and the helpers above them rely on that. When a file exists only in the
 * inner package, OpenFile prepares the outer side so that the requested mode acts as if the file
 * were already there. Whole-file reads hand out their own copy, even when they pass through the
 * shared buffer.
 */
#include "filesystem/VFileSystem.h"

#include <filesystem>
#include <system_error>

#include "base/DiskChanges.h"
#include "base/Exceptions.h"
#include "base/RelativePath.h"
#include "core/VornException.h"
#include "engine/Application.h"
#include "filesystem/AtomicFile.h"
#include "filesystem/FileStream.h"
#include "filesystem/InnerPackage.h"
#include "filesystem/OuterPackage.h"

namespace Vorn::Core::FileSystem {

namespace fs = std::filesystem;

// Scratch space that keeps its largest size between calls; what it holds after a read is left over
// and has no meaning.
std::vector<std::uint8_t> VFileSystem::_byteBuffer;

namespace {

// A whole multiple of CHUNK_SIZE, and so is each doubling, so full chunks fill the buffer exactly.
constexpr std::size_t FIRST_BUFFER_SIZE = 524288;
constexpr std::size_t CHUNK_SIZE = 2048;

const FolderPackage& Outer() {
    return OuterPackage::Package();
}

// The one check of a path on its way in; the packages take it as it is.
void Check(std::string_view virtualPath) {
    RelativePath::Check(virtualPath, "virtualPath");
}

void CreateOuterFolder(std::string_view virtualPath) {
    std::string real = Outer().CheckedRealPath(virtualPath);
    std::error_code error;
    fs::create_directories(real, error);
    // Noted before the error is looked at, because a failed call may already have made some of the
    // folders.
    DiskChanges::Note();
    if (error)
        throw IOException("Could not create the folder '" + real + "': " + error.message() + ".");
}

// "a/b/c.txt" creates a/b; a path without a slash lies in the root, so there is nothing to make.
void CreateOuterParent(std::string_view virtualPath) {
    std::size_t slash = virtualPath.rfind('/');
    if (slash == std::string_view::npos || slash == 0)
        return;
    CreateOuterFolder(virtualPath.substr(0, slash));
}

// Turns the null of a missing file into FileNotFoundException, for callers that need content;
// OpenFile passes the null on instead.
std::shared_ptr<EntryStream> OpenInner(std::string_view virtualPath) {
    auto inner = InnerPackage::OpenReadStream(virtualPath);
    if (!inner)
        throw FileNotFoundException("Could not find file '" + std::string(virtualPath) + "'.");
    return inner;
}

}  // namespace

std::shared_ptr<Stream> VFileSystem::OpenFile(std::string_view virtualPath, FileMode fileMode,
                                              FileAccess fileAccess) {
    Check(virtualPath);
    if (fileAccess == FileAccess::Read && fileMode != FileMode::Open) {
        throw ArgumentException("'fileMode' and 'fileAccess' do not cooperate.");
    }
    if (fileAccess == FileAccess::Read) {
        auto outer = Outer().OpenRead(virtualPath);
        if (!outer)
            return InnerPackage::OpenReadStream(virtualPath);
        return outer;
    }
    // Resolved before any folder or copy is made, so a refused path leaves nothing behind.
    std::string real = Outer().CheckedRealPath(virtualPath);
    bool outerExists = Outer().ExistsFile(virtualPath);
    // The file exists for the caller but not yet in the outer folder. Truncate and Create discard
    // the old content, so nothing is copied; CreateNew must fail; Open, OpenOrCreate and Append
    // need the content, so it is copied out before the stream opens.
    if (!outerExists && InnerPackage::ExistsFile(virtualPath)) {
        switch (fileMode) {
            case FileMode::Truncate:
                CreateOuterParent(virtualPath);
                // Opened as CreateNew, since there is no outer file to truncate; the caller gets
                // an empty file either way.
                return std::make_shared<FileStream>(real, FileMode::CreateNew, fileAccess);
            case FileMode::CreateNew:
                throw IOException("Could not create file \"" + std::string(virtualPath) +
                                  "\". File already exists.");
            case FileMode::Create:
                CreateOuterParent(virtualPath);
                return std::make_shared<FileStream>(real, FileMode::Create, fileAccess);
            default:
                CreateOuterParent(virtualPath);
                OuterPackage::CopyFromInternal(virtualPath);
                return std::make_shared<FileStream>(real, fileMode, fileAccess);
        }
    }
    // Either the outer file exists or neither package has it, so the mode applies directly. This
    // branch makes no folders itself; CreateParentDirectory can do so beforehand.
    return std::make_shared<FileStream>(real, fileMode, fileAccess);
}

std::vector<std::uint8_t> VFileSystem::ReadAllBytes(std::string_view virtualPath) {
    Check(virtualPath);
    if (auto outer = Outer().OpenRead(virtualPath))
        return outer->ReadToEnd();
    auto inner = OpenInner(virtualPath);
    // The stream closes when `inner` goes, on errors too. It never yields more
    // than the entry's declared size, which the archive caps, so neither does
    // the shared buffer grow past twice that cap.
    std::size_t length = static_cast<std::size_t>(inner->Length());
    std::vector<std::uint8_t> bytes;
    std::size_t got = 0;
    // Compressed content is read in chunks through the shared buffer and then copied out; stored
    // content goes straight into the result.
    if (inner->IsCompressed()) {
        if (_byteBuffer.empty())
            _byteBuffer.resize(FIRST_BUFFER_SIZE);
        while (true) {
            // After 256 full chunks got is 524288, the next chunk would not fit, and the buffer
            // grows to 1048576.
            if (got + CHUNK_SIZE > _byteBuffer.size()) {
                // Doubling keeps the bytes read so far; the buffer never shrinks.
                _byteBuffer.resize(_byteBuffer.size() * 2);
            }
            std::size_t chunk =
                inner->Read(std::span<std::uint8_t>(_byteBuffer).subspan(got, CHUNK_SIZE));
            got += chunk;
            // A short chunk marks the end of the content. A length of exactly 4096 takes three
            // reads: 2048, 2048 and 0.
            if (chunk < CHUNK_SIZE)
                break;
        }
        bytes.assign(_byteBuffer.begin(), _byteBuffer.begin() + static_cast<std::ptrdiff_t>(got));
    } else {
        bytes.resize(length);
        got = inner->Read(bytes);
    }
    // Content that ends before its declared size is damaged, compressed or not.
    if (got != length) {
        throw VornException("Length not match, stream length is " + std::to_string(length) +
                            ", read length is " + std::to_string(got));
    }
    return bytes;
}

std::string VFileSystem::ReadAllText(std::string_view virtualPath, Encoding encoding) {
    Check(virtualPath);
    if (auto outer = Outer().OpenRead(virtualPath))
        return TextEncoding::Decode(outer->ReadToEnd(), encoding);
    // The package pointer is null when there is no inner package, which counts as a missing file.
    const ZipPackage* inner = InnerPackage::Package();
    if (!inner)
        throw FileNotFoundException("Could not find file '" + std::string(virtualPath) + "'.");
    return TextEncoding::Decode(inner->ReadAll(virtualPath), encoding);
}

std::vector<std::string> VFileSystem::ReadAllLines(std::string_view virtualPath,
                                                   Encoding encoding) {
    // ReadAllText checks the path, so no second check is needed here.
    return TextEncoding::SplitLines(ReadAllText(virtualPath, encoding));
}

void VFileSystem::WriteAllBytes(std::string_view virtualPath, std::span<const std::uint8_t> bytes) {
    Check(virtualPath);
    std::string real = Outer().CheckedRealPath(virtualPath);
    // The folders must exist before the file is written; the path was resolved above, so a refused
    // one creates none.
    CreateOuterParent(virtualPath);
    AtomicFile::WriteAllBytes(real, bytes);
}

std::string VFileSystem::GetABReadRealPath(std::string_view virtualPath) {
    Check(virtualPath);
    // An empty string means the outer package has no such file, and the inner package is asked.
    std::string outerFile = Outer().FileToRead(virtualPath);
    if (!outerFile.empty())
        return outerFile;
    return InnerPackage::GetABReadRealPath(virtualPath);
}

bool VFileSystem::Exists(std::string_view virtualPath) {
    Check(virtualPath);
    return Outer().ExistsFile(virtualPath) || InnerPackage::ExistsFile(virtualPath) ||
           Outer().ExistsDirectory(virtualPath) || InnerPackage::ExistsDirectory(virtualPath);
}

bool VFileSystem::ExistsFile(std::string_view virtualPath) {
    Check(virtualPath);
    return Outer().ExistsFile(virtualPath) || InnerPackage::ExistsFile(virtualPath);
}

bool VFileSystem::ExistsDirectory(std::string_view virtualPath) {
    Check(virtualPath);
    return Outer().ExistsDirectory(virtualPath) || InnerPackage::ExistsDirectory(virtualPath);
}

void VFileSystem::CreateDirectory(std::string_view virtualPath) {
    Check(virtualPath);
    CreateOuterFolder(virtualPath);
}

void VFileSystem::CreateParentDirectory(std::string_view virtualPath) {
    Check(virtualPath);
    CreateOuterParent(virtualPath);
}

// Builds the text only; neither package is asked whether the file exists.
std::string VFileSystem::GetRealPath(std::string_view virtualPath) {
    Check(virtualPath);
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
