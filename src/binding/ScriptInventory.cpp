#include "binding/ScriptInventory.h"

#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "binding/StateObject.h"

namespace Vorn::Script::Binding {

namespace {

char g_inventoryKey;

std::string ModuleOf(const std::string& name) {
    std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(0, dot);
}

std::string Join(const std::vector<std::string>& names) {
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    std::string out;
    for (const auto& name : sorted)
        out += (out.empty() ? "`" : ", `") + name + "`";
    return out;
}

std::string JoinProperties(const std::map<std::string, std::string>& properties) {
    std::string out;
    for (const auto& [name, access] : properties)
        out += (out.empty() ? "`" : ", `") + name + "` " + access;
    return out;
}

std::string Number(double value) {
    std::ostringstream out;
    if (std::floor(value) == value && std::fabs(value) < 1e15)
        out << static_cast<long long>(value);
    else
        out << value;
    return out.str();
}

}  // namespace

ScriptInventory& ScriptInventory::Of(lua_State* L) {
    return StateObject<ScriptInventory>(L, &g_inventoryKey);
}

const ScriptInventory::ClassEntry* ScriptInventory::FindClass(const std::string& name) const {
    for (const auto& entry : _classes) {
        if (entry.name == name)
            return &entry;
    }
    return nullptr;
}

bool ScriptInventory::HasMember(const std::string& className, const std::string& member) const {
    const ClassEntry* entry = FindClass(className);
    if (!entry)
        return false;
    auto listed = [&member](const std::vector<std::string>& names) {
        return std::find(names.begin(), names.end(), member) != names.end();
    };
    if (entry->properties.count(member) || entry->staticProperties.count(member) ||
        listed(entry->methods) || listed(entry->statics)) {
        return true;
    }
    for (const auto& base : entry->bases) {
        if (HasMember(base, member))
            return true;
    }
    return false;
}

std::string ScriptInventory::ToMarkdown() const {
    std::map<std::string, std::vector<const ClassEntry*>> classes;
    std::map<std::string, std::vector<const EnumEntry*>> enums;
    std::map<std::string, std::vector<std::string>> functions, values;
    for (const auto& entry : _classes)
        classes[ModuleOf(entry.name)].push_back(&entry);
    for (const auto& entry : _enums)
        enums[ModuleOf(entry.name)].push_back(&entry);
    for (const auto& name : _functions)
        functions[ModuleOf(name)].push_back(name);
    for (const auto& name : _values)
        values[ModuleOf(name)].push_back(name);
    std::vector<std::string> modules;
    for (const auto& [module, _] : classes)
        modules.push_back(module);
    for (const auto& [module, _] : enums)
        modules.push_back(module);
    for (const auto& [module, _] : functions)
        modules.push_back(module);
    for (const auto& [module, _] : values)
        modules.push_back(module);
    std::sort(modules.begin(), modules.end());
    modules.erase(std::unique(modules.begin(), modules.end()), modules.end());

    std::ostringstream out;
    out << "# Script API reference\n\n"
           "Every class, function, value and enumeration the registration gives scripts,\n"
           "written from the live registration by `vorn docs` (do not edit by hand; the\n"
           "binding tests fail when it differs). Signatures and notes are in\n"
           "[surface.md](surface.md). `r` read-only, `rw` read/write, `w` write-only.\n";
    for (const auto& module : modules) {
        out << "\n## " << (module.empty() ? "(global)" : module) << "\n";
        auto byName = [](const auto* a, const auto* b) { return a->name < b->name; };
        if (auto it = classes.find(module); it != classes.end()) {
            auto list = it->second;
            std::stable_sort(list.begin(), list.end(), byName);
            for (const ClassEntry* entry : list) {
                out << "\n### " << entry->name;
                if (!entry->bases.empty()) {
                    out << " : ";
                    for (std::size_t i = 0; i < entry->bases.size(); ++i)
                        out << (i ? ", " : "") << entry->bases[i];
                }
                out << "\n\n";
                out << "- constructible: " << (entry->constructible ? "yes" : "no")
                    << "; `==`: " << (entry->equality ? "yes" : "no") << "\n";
                if (!entry->properties.empty())
                    out << "- properties: " << JoinProperties(entry->properties) << "\n";
                if (!entry->methods.empty())
                    out << "- methods: " << Join(entry->methods) << "\n";
                if (!entry->staticProperties.empty())
                    out << "- static properties: " << JoinProperties(entry->staticProperties)
                        << "\n";
                if (!entry->statics.empty())
                    out << "- static functions: " << Join(entry->statics) << "\n";
                if (!entry->metamethods.empty())
                    out << "- metamethods: " << Join(entry->metamethods) << "\n";
            }
        }
        if (auto it = enums.find(module); it != enums.end()) {
            auto list = it->second;
            std::stable_sort(list.begin(), list.end(), byName);
            for (const EnumEntry* entry : list) {
                out << "\n### enum " << entry->name << "\n\n";
                for (const auto& [name, value] : entry->values)
                    out << "- `" << name << "` = " << Number(value) << "\n";
            }
        }
        if (auto it = functions.find(module); it != functions.end())
            out << "\nFunctions: " << Join(it->second) << "\n";
        if (auto it = values.find(module); it != values.end())
            out << "\nValues: " << Join(it->second) << "\n";
    }
    return out.str();
}

}  // namespace Vorn::Script::Binding
