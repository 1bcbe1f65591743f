#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "filesystem/FileStream.h"

// Replaces a file only once its new content is complete: the content goes to a
// temporary file beside it, which Commit renames over the target. A write that
// fails half-way (disk full, a crash) leaves the old file as it was. One thread.
namespace Vorn::Core::FileSystem {

class AtomicFile {
public:
    // Creates the temporary file; the target's folder must exist.
    explicit AtomicFile(std::string targetPath);
    // Removes the temporary file unless Commit ran.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    FileStream& Stream() { return *_stream; }
    // Syncs the content to disk and moves it to the target. With
    // `replaceExisting` false an existing target is an IOException instead.
    void Commit(bool replaceExisting = true);

    static void WriteAllBytes(const std::string& path, std::span<const std::uint8_t> bytes);

private:
    std::string _targetPath;
    std::string _tempPath;
    std::unique_ptr<FileStream> _stream;
    bool _committed = false;
};

}  // namespace Vorn::Core::FileSystem
