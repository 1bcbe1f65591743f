/*
 * Turns a script name into a path by trying the search patterns in list order, then reads that
 * path as raw bytes. Storage is reached through the virtual FileExists and ReadPath, so a derived
 * service can replace those two and keep the lookup. The order of the shared pattern list decides
 * which of several matching files wins.
 */
#include "binding/ScriptFileService.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace Vorn::Script::Binding {

namespace {

bool EndsWith(const std::string& text, const std::string& tail) {
    // The size test comes first so that the subtraction cannot wrap when text is shorter than
    // tail.
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string StripLua(const std::string& name) {
    return EndsWith(name, ".lua") ? name.substr(0, name.size() - 4) : name;
}

}  // namespace

std::string ExpandPattern(const std::string& pattern, const std::string& name) {
    std::string path;
    for (char c : pattern) {
        if (c == '?')
            path += name;
        else
            path += c;
    }
    return path;
}

void ScriptFileService::AddSearchPath(const std::string& pattern) {
    if (std::find(_searchPaths.begin(), _searchPaths.end(), pattern) == _searchPaths.end()) {
        _searchPaths.push_back(pattern);
    }
}

bool ScriptFileService::RemoveSearchPath(const std::string& pattern) {
    auto found = std::find(_searchPaths.begin(), _searchPaths.end(), pattern);
    if (found == _searchPaths.end())
        return false;
    _searchPaths.erase(found);
    return true;
}

std::optional<std::string> ScriptFileService::FindFile(const std::string& fileName) const {
    if (fileName.empty())
        return std::string();
    // A rooted path skips both the patterns and the existence check, so a returned path may name
    // no file; "/a/b" gives "/a/b.lua".
    if (fileName.front() == '/')
        return EndsWith(fileName, ".lua") ? fileName : fileName + ".lua";
    // With the pattern "s/?.lua", both "ui" and "ui.lua" then give "s/ui.lua".
    std::string name = StripLua(fileName);
    for (const auto& pattern : _searchPaths) {
        std::string path = ExpandPattern(pattern, name);
        if (FileExists(path))
            return path;
    }
    return std::nullopt;
}

std::optional<std::vector<char>> ScriptFileService::ReadFile(const std::string& fileName) const {
    auto path = FindFile(fileName);
    // FindFile answers an empty name with an empty path, which counts as absent here.
    if (!path || path->empty())
        return std::nullopt;
    return ReadPath(*path);
}

std::string ScriptFileService::NotFoundText(const std::string& fileName) const {
    std::string name = StripLua(fileName);
    std::string text;
    for (const auto& pattern : _searchPaths)
        text += "\n\tno file '" + ExpandPattern(pattern, name) + "'";
    return text;
}

bool ScriptFileService::FileExists(const std::string& path) const {
    // With an error_code, a failed query returns false instead of throwing.
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

std::optional<std::vector<char>> ScriptFileService::ReadPath(const std::string& path) const {
    // Binary mode keeps bytecode chunks free of newline translation.
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    return std::vector<char>(std::istreambuf_iterator<char>(file),
                             std::istreambuf_iterator<char>());
}

}  // namespace Vorn::Script::Binding
