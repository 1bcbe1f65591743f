#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// What a source folder holds, as a packer (`vorn pack`, `vorn bundle`) may take
// it: a symbolic link that stays inside the folder stands for what it leads to;
// a link out of the folder, a dangling link, a link back into a folder that
// holds it, and anything that is neither file nor folder (FIFO, socket, device)
// raise IOException naming it. So a package never holds what its folder does
// not, and nothing is skipped without a word. Any thread.
namespace Vorn::Core::FileSystem {

struct ListedItem {
    std::string name;              // `name` of List, '/', the path below `start`
    std::filesystem::path source;  // the real file or folder
    bool directory = false;
    std::uint64_t size = 0;  // of a file
};

class FolderListing {
public:
    // `start` and everything below it, in no particular order; `start` is a
    // folder inside `folder` (or a link there) and is named `name`.
    static std::vector<ListedItem> List(const std::filesystem::path& folder,
                                        const std::filesystem::path& start,
                                        const std::string& name);
};

}  // namespace Vorn::Core::FileSystem
