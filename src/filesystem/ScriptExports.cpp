/*
 * Binds Stream, VFileSystem and their three enums into one script module. Scripts get a stream
 * from VFileSystem.OpenFile and then work on it through the Stream entries. Small lambdas stand
 * between the two sides where types differ: they turn counts, byte strings and offsets into what
 * the C++ methods take, and fill in default arguments. WriteAllBytes is not registered, so scripts
 * write file content through a stream.
 */
#include "filesystem/ScriptExports.h"

#include "binding/Binding.h"
#include "filesystem/Stream.h"
#include "filesystem/VFileSystem.h"

namespace Vorn::Core::FileSystem {

using Vorn::Script::Binding::ByteString;

// The calls form one chain in which Class opens a block and End closes it, so a new entry must
// stand before the End of its own class. The names in quotes are what scripts use; renaming one
// breaks the scripts that call it.
void OpenFileSystemScriptExports(Vorn::Script::Binding::LuaState& state) {
    state
        .Module("Vorn.Core.FileSystem")
        // stream: Length, Position, CanRead, CanWrite; Read(count) -> bytes;
        // Write(bytes); Seek(offset, origin); Flush(); Close()
        .Class<Stream>("Stream")
        .Property("Length", &Stream::Length)
        .Property("Position", &Stream::Position)
        .Property("CanRead", &Stream::CanRead)
        .Property("CanWrite", &Stream::CanWrite)
        .Method("Read",
                [](Stream& self, std::int32_t count) {
                    // Must come before the cast below, which would turn -1 into a huge unsigned
                    // size.
                    if (count < 0)
                        throw ArgumentOutOfRangeException("count");
                    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
                    // Read fills the buffer and returns how much it got, and the vector shrinks to
                    // that. With 10 bytes left, a count of 16 gives 10 bytes, and the next call
                    // gives none.
                    bytes.resize(self.Read(bytes));
                    return bytes;
                })
        .Method("Write",
                [](Stream& self, const ByteString& bytes) {
                    // Only the pointer type changes here, no bytes are copied; the span is valid
                    // for this call, while the byte string lives.
                    self.Write(std::span<const std::uint8_t>(
                        reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
                })
        .Method("Seek",
                [](Stream& self, double offset, SeekOrigin origin) {
                    // The offset arrives as a double and loses any fraction toward zero, so 2.9
                    // seeks by 2. Whole numbers are exact up to 2^53.
                    return self.Seek(static_cast<std::int64_t>(offset), origin);
                })
        .Method("Flush", &Stream::Flush)
        .Method("Close", &Stream::Close)
        .End()
        // VFileSystem (static): OpenFile(path, mode, access) -> stream | nil; ReadAllBytes(path)
        // -> bytes; ReadAllLines(path) -> {lines}; ReadAllText(path); GetABReadRealPath(path);
        // Exists, ExistsFile, ExistsDirectory (path) -> bool; CreateDirectory(path);
        // CreateParentDirectory(path); GetRealPath(path); GetVirtualPath(fullPath)
        .Class<VFileSystem>("VFileSystem")
        .StaticMethod("OpenFile",
                      [](const std::string& path, FileMode mode, FileAccess access) {
                          // Mode and access must fit together: read access is accepted with Open
                          // only, and other modes throw ArgumentException.
                          return VFileSystem::OpenFile(path, mode, access);
                      })
        .StaticMethod("ReadAllBytes",
                      [](const std::string& path) { return VFileSystem::ReadAllBytes(path); })
        .StaticMethod("ReadAllLines",
                      [](const std::string& path) { return VFileSystem::ReadAllLines(path); })
        .StaticMethod("ReadAllText",
                      [](const std::string& path) { return VFileSystem::ReadAllText(path); })
        .StaticMethod("GetABReadRealPath",
                      [](const std::string& path) { return VFileSystem::GetABReadRealPath(path); })
        .StaticMethod("Exists", [](const std::string& path) { return VFileSystem::Exists(path); })
        .StaticMethod("ExistsFile",
                      [](const std::string& path) { return VFileSystem::ExistsFile(path); })
        .StaticMethod("ExistsDirectory",
                      [](const std::string& path) { return VFileSystem::ExistsDirectory(path); })
        .StaticMethod("CreateDirectory",
                      [](const std::string& path) { VFileSystem::CreateDirectory(path); })
        .StaticMethod("CreateParentDirectory",
                      [](const std::string& path) { VFileSystem::CreateParentDirectory(path); })
        .StaticMethod("GetRealPath",
                      [](const std::string& path) { return VFileSystem::GetRealPath(path); })
        .StaticMethod("GetVirtualPath",
                      [](const std::string& path) { return VFileSystem::GetVirtualPath(path); })
        .End()
        .Enum<FileMode>("FileMode", {{"CreateNew", FileMode::CreateNew},
                                     {"Create", FileMode::Create},
                                     {"Open", FileMode::Open},
                                     {"OpenOrCreate", FileMode::OpenOrCreate},
                                     {"Truncate", FileMode::Truncate},
                                     {"Append", FileMode::Append}})
        .Enum<FileAccess>("FileAccess", {{"Read", FileAccess::Read},
                                         {"Write", FileAccess::Write},
                                         {"ReadWrite", FileAccess::ReadWrite}})
        .Enum<SeekOrigin>("SeekOrigin", {{"Begin", SeekOrigin::Begin},
                                         {"Current", SeekOrigin::Current},
                                         {"End", SeekOrigin::End}});
}

}  // namespace Vorn::Core::FileSystem
