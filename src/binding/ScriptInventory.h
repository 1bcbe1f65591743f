#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

struct lua_State;

namespace Vorn::Script::Binding {

// What registration put into one state, by script name: classes with their
// members, module functions, values and enumerations. Registration fills it as
// it goes; the generated script API reference is written from it, so the
// reference lists exactly what scripts see. One per state, released with it.
// Main thread only.
class ScriptInventory {
public:
    struct ClassEntry {
        std::string name;
        std::vector<std::string> bases;
        bool constructible = false;
        bool equality = false;
        // Property name to "r", "rw" or "w".
        std::map<std::string, std::string> properties, staticProperties;
        std::vector<std::string> methods, statics, metamethods;
    };
    struct EnumEntry {
        std::string name;
        std::vector<std::pair<std::string, double>> values;
    };

    // The inventory of the state `L` belongs to, made on first use.
    static ScriptInventory& Of(lua_State* L);

    void AddClass(ClassEntry entry) { _classes.push_back(std::move(entry)); }
    void AddEnum(EnumEntry entry) { _enums.push_back(std::move(entry)); }
    void AddFunction(std::string name) { _functions.push_back(std::move(name)); }
    void AddValue(std::string name) { _values.push_back(std::move(name)); }

    // The class registered under `name`, or null.
    const ClassEntry* FindClass(const std::string& name) const;
    // Whether scripts find `member` (function, property or static) on the class
    // of that name or one of its registered bases.
    bool HasMember(const std::string& className, const std::string& member) const;

    // The reference as Markdown: one section per module, sorted by name, so the
    // text depends only on what is registered, not on the order of registration.
    std::string ToMarkdown() const;

private:
    std::vector<ClassEntry> _classes;
    std::vector<EnumEntry> _enums;
    std::vector<std::string> _functions, _values;
};

}  // namespace Vorn::Script::Binding
