#pragma once

#include <string_view>
#include <vector>

// Files the program carries in itself, written into its source at build time.
namespace Vorn::Tools {

struct EmbeddedFile {
    std::string_view path;  // relative, forward slashes
    std::string_view content;
};

// The framework's own script modules every app package holds
// ("Vorn/Lua/Thrift/..."), relative to the package's assets/ folder.
const std::vector<EmbeddedFile>& FrameworkScripts();
// The game folder `vorn new` writes, relative to the new folder; "__NAME__" in a
// file stands for the game's name.
const std::vector<EmbeddedFile>& GameTemplate();

}  // namespace Vorn::Tools
