#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "filesystem/Stream.h"
#include "filesystem/TextEncoding.h"

// One space of virtual paths over the two packages: reads prefer the outer
// package, writes go to it, copying an inner file out first when needed. Every
// path is checked once (RelativePath) on its way in, before either package is
// asked. Usable once the file-system launcher has initialised both packages.
// Main thread only: reads of compressed inner files share one buffer.
namespace Vorn::Core::FileSystem {

class VFileSystem {
public:
    // Null for read access when neither package has the file.
    static std::shared_ptr<Stream> OpenFile(std::string_view virtualPath, FileMode fileMode,
                                            FileAccess fileAccess);
    static std::vector<std::uint8_t> ReadAllBytes(std::string_view virtualPath);
    static std::vector<std::string> ReadAllLines(std::string_view virtualPath,
                                                 Encoding encoding = Encoding::UTF8);
    static std::string ReadAllText(std::string_view virtualPath,
                                   Encoding encoding = Encoding::UTF8);
    // Replaces the outer file with `bytes` as a whole (through a temporary file),
    // creating its folders.
    static void WriteAllBytes(std::string_view virtualPath, std::span<const std::uint8_t> bytes);
    static std::string GetABReadRealPath(std::string_view virtualPath);
    static bool Exists(std::string_view virtualPath);
    static bool ExistsFile(std::string_view virtualPath);
    static bool ExistsDirectory(std::string_view virtualPath);
    static void CreateDirectory(std::string_view virtualPath);
    static void CreateParentDirectory(std::string_view virtualPath);
    // "Assets/" + path: the file's place in the content project's tree.
    static std::string GetRealPath(std::string_view virtualPath);
    static std::string GetVirtualPath(std::string_view fullPath);

    // Size of the buffer shared by reads of compressed inner files (0 before the first).
    static std::size_t ByteBufferSize() { return _byteBuffer.size(); }

private:
    static std::vector<std::uint8_t> _byteBuffer;
};

}  // namespace Vorn::Core::FileSystem
