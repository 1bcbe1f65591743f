#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/StringMap.h"
#include "engine/content/ContentArchive.h"
#include "filesystem/EntryStream.h"
#include "filesystem/IPackage.h"

// A package over the entries of a ZIP archive below one prefix ("assets/" for
// the app package), indexed once when opened so that existence tests never
// touch the archive. Reads go through the engine's archive reader, with its
// consistency checks and entry size cap. Main thread only (see VFileSystem);
// any number may exist at once.
namespace Vorn::Core::FileSystem {

class ZipPackage final : public IPackage {
public:
    // Raises what ContentArchive::Open raises, and ArgumentException naming an
    // entry whose name, without the prefix, is absolute or climbs out.
    static std::shared_ptr<ZipPackage> Open(const std::string& archivePath,
                                            std::string prefix = "assets/");

    bool ExistsFile(std::string_view path) const override;
    // Only folders with an entry of their own exist, keyed with their trailing '/'.
    bool ExistsDirectory(std::string_view path) const override;
    std::shared_ptr<Stream> OpenRead(std::string_view path) const override {
        return OpenEntry(path);
    }
    std::vector<std::uint8_t> ReadAll(std::string_view path) const override;
    std::vector<std::string> Enumerate(std::string_view folder) const override;

    // OpenRead with the entry's own stream type (which knows whether it is compressed).
    std::shared_ptr<EntryStream> OpenEntry(std::string_view path) const;
    std::size_t FileCount() const { return _zipFileEntryDict.size(); }

private:
    // Key -> the entry's full name, as the archive keeps it for its life.
    using EntryMap = StringMap<std::string_view>;

    ZipPackage(std::shared_ptr<Engine::ContentArchive> archive, std::string prefix)
        : _archive(std::move(archive)), _prefix(std::move(prefix)) {}

    std::shared_ptr<Engine::ContentArchive> _archive;
    std::string _prefix;
    EntryMap _zipFileEntryDict;
    EntryMap _zipDirectoryEntryDict;
};

}  // namespace Vorn::Core::FileSystem
