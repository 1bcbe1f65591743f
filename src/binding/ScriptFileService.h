#pragma once

#include <optional>
#include <string>
#include <vector>

#include "binding/LuaState.h"

namespace Vorn::Script::Binding {

// Finds script files along an ordered list of search patterns (paths with one
// '?' standing for the module path) and reads them. This base reads the real
// file system; the script host puts a service over the virtual file system in
// its place. Main thread only.
class ScriptFileService {
public:
    virtual ~ScriptFileService() = default;

    // Appends `pattern` unless the list already holds it.
    void AddSearchPath(const std::string& pattern);
    bool RemoveSearchPath(const std::string& pattern);
    const std::vector<std::string>& SearchPaths() const { return _searchPaths; }

    // The path of the file for `fileName` (a module path without ".lua", or a
    // rooted path), or absent.
    virtual std::optional<std::string> FindFile(const std::string& fileName) const;
    // The content of the file for `fileName`, or absent.
    virtual std::optional<std::vector<char>> ReadFile(const std::string& fileName) const;

    // "\n\tno file '<pattern with ? replaced>'" for every pattern, in order.
    std::string NotFoundText(const std::string& fileName) const;

    // The kind of chunk the files must be: text, unless bytecode was chosen.
    ChunkMode Mode() const { return _mode; }
    void SetMode(ChunkMode mode) { _mode = mode; }

protected:
    virtual bool FileExists(const std::string& path) const;
    virtual std::optional<std::vector<char>> ReadPath(const std::string& path) const;

private:
    std::vector<std::string> _searchPaths;
    ChunkMode _mode = ChunkMode::Text;
};

// Every '?' in `pattern` replaced by `name`.
std::string ExpandPattern(const std::string& pattern, const std::string& name);

}  // namespace Vorn::Script::Binding
