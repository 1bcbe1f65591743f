/*
 * Makes a uniquely named folder with mkdtemp on construction and deletes it on destruction.
 */
#include "ScratchFolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/Exceptions.h"

namespace Vorn::Tools {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder(const std::string& prefix) {
    std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp replaces the X's in place, so it needs a writable, zero-terminated buffer.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!mkdtemp(name.data())) {
        throw IOException("Cannot make a temporary folder like " + pattern + ": " +
                          std::strerror(errno));
    }
    _path = name.data();
}

ScratchFolder::~ScratchFolder() {
    // Taking an error_code keeps a failed removal from throwing out of the destructor, which would
    // end the program.
    std::error_code ignored;
    fs::remove_all(_path, ignored);
}

}  // namespace Vorn::Tools
