#pragma once

#include <filesystem>
#include <string>

namespace Vorn::Tools {

// The files the program ships beside itself (the sample's package, the
// development server's accounts): in share/vorn/ next to the bin/ folder it is
// installed in, or in the build tree's share/vorn/, found from the program's
// own path so no build folder is compiled in. Any thread.
class ProgramData {
public:
    // The folder, or a FileNotFoundException naming where it was looked for.
    static std::filesystem::path Folder();
    static std::filesystem::path File(const std::string& name) { return Folder() / name; }
};

}  // namespace Vorn::Tools
