#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Files the program carries in itself, written into its source at build time.
namespace Vorn::Tools {

struct EmbeddedFile {
    std::string_view path;  // relative, forward slashes
    std::string_view content;
};

// The framework's own script modules every app package holds (the protocol's
// "assets/Vorn/Lua/Thrift/...", LuaSocket's "assets/Vorn/Lua/Framework/..."),
// relative to the package's root.
const std::vector<EmbeddedFile>& FrameworkScripts();
// The game folder `vorn new` writes, relative to the new folder; "__NAME__" in a
// file stands for the game's name.
const std::vector<EmbeddedFile>& GameTemplate();

// Writes `files` under `root`, each content through `transform` when one is
// given; IOException naming the file that cannot be written.
void WriteFiles(const std::vector<EmbeddedFile>& files, const std::filesystem::path& root,
                const std::function<std::string(std::string_view)>& transform = {});

}  // namespace Vorn::Tools
