/*
 * Writes files carried in the program to disk, making their folders and replacing files already
 * there. It stops at the first failure, and files written before it stay.
 */
#include "EmbeddedFiles.h"

#include <fstream>

#include "base/Exceptions.h"

namespace Vorn::Tools {

namespace fs = std::filesystem;

void WriteFiles(const std::vector<EmbeddedFile>& files, const fs::path& root,
                const std::function<std::string(std::string_view)>& transform) {
    for (const EmbeddedFile& file : files) {
        fs::path target = root / fs::path(std::string(file.path));
        fs::create_directories(target.parent_path());
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        if (transform) {
            out << transform(file.content);
        } else {
            out.write(file.content.data(), static_cast<std::streamsize>(file.content.size()));
        }
        // A failed open leaves the stream failed too, so this one test covers it.
        if (!out)
            throw IOException("Cannot write " + target.string() + ".");
    }
}

}  // namespace Vorn::Tools
