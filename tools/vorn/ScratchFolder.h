#pragma once

#include <filesystem>
#include <string>

namespace Vorn::Tools {

// A new, empty folder of the program's own under the system's temporary folder
// (made exclusively, so no other user's folder is taken over), removed with
// everything in it when the object goes. One thread.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& prefix);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return _path; }

private:
    std::filesystem::path _path;
};

}  // namespace Vorn::Tools
