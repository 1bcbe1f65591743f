/*
 * Finds the folder of shipped data files by resolving the running executable's link under /proc,
 * which ties it to Linux, and testing two places relative to the program.
 */
#include "ProgramData.h"

#include "base/Exceptions.h"

namespace Vorn::Tools {

namespace fs = std::filesystem;

fs::path ProgramData::Folder() {
    fs::path program = fs::read_symlink("/proc/self/exe").parent_path();
    // Installed: <prefix>/bin/vorn; built: <build>/tools/vorn/vorn.
    const fs::path candidates[] = {program.parent_path() / "share" / "vorn",
                                   program.parent_path().parent_path() / "share" / "vorn"};
    for (const fs::path& candidate : candidates) {
        std::error_code error;
        // With an error_code, a candidate that can't be examined counts as absent instead of
        // throwing, so the next one is still tried.
        if (fs::is_directory(candidate, error))
            return candidate;
    }
    throw FileNotFoundException("The program's data folder is missing: neither " +
                                candidates[0].string() + " nor " + candidates[1].string() +
                                " exists (install vorn with cmake --install).");
}

}  // namespace Vorn::Tools
