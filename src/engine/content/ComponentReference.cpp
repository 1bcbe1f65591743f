#include "engine/content/ComponentReference.h"

#include <algorithm>
#include <memory>
#include <sstream>
#include <vector>

#include "engine/SceneObject.h"
#include "engine/content/ComponentRegistry.h"

namespace Engine {

namespace {

std::string KindOf(const FieldInfo& field) {
    switch (field.type) {
        case FieldType::Object:
            return std::string("Object (") + (field.objectType ? field.objectType->name() : "?") +
                   ")";
        case FieldType::List: {
            FieldInfo element;
            element.type = field.elementType;
            element.objectType = field.objectType;
            return "List of " + KindOf(element);
        }
        default:
            return ToString(field.type);
    }
}

std::string EnumNamesOf(const std::vector<std::string>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i].empty())
            continue;
        out += (out.empty() ? "" : ", ") + std::to_string(i) + " `" + names[i] + "`";
    }
    return out;
}

// Names of the record members, and the enumeration names of those that have them.
std::string NotesOf(const FieldInfo& field) {
    std::string notes = EnumNamesOf(field.enumNames);
    if (!field.recordFields.empty()) {
        notes += notes.empty() ? "" : "; ";
        notes += "members:";
        for (const FieldInfo& member : field.recordFields) {
            notes += " `" + member.name + "` " + KindOf(member);
            if (!member.enumNames.empty())
                notes += " (" + EnumNamesOf(member.enumNames) + ")";
            notes += member.name == field.recordFields.back().name ? "" : ",";
        }
    }
    return notes;
}

// A fresh component of the type on an inactive holder (so no Awake runs), or
// null for abstract types.
struct Sample {
    std::shared_ptr<SceneObject> holder;
    std::shared_ptr<Component> component;
    ~Sample() {
        if (holder)
            Object::DestroyImmediate(holder);
    }
};

void MakeSample(const ComponentTypeInfo& info, Sample& sample) {
    if (info.isTransform && info.create) {
        sample.holder = info.create("ComponentReference");
        sample.component = sample.holder->transform();
    } else if (info.add) {
        sample.holder = SceneObject::Create("ComponentReference");
        sample.holder->SetActive(false);
        sample.component = info.add(*sample.holder);
    }
}

std::string Cell(std::string text) {
    std::string out;
    for (char c : text) {
        if (c == '|')
            out += "\\|";
        else if (c == '\n')
            out += ' ';
        else
            out += c;
    }
    return out;
}

}  // namespace

std::string WriteComponentReference(const ComponentRegistry& registry) {
    std::vector<const ComponentTypeInfo*> types;
    for (const auto& info : registry.types())
        types.push_back(info.get());
    std::sort(types.begin(), types.end(),
              [](const auto* a, const auto* b) { return a->name < b->name; });

    std::ostringstream out;
    out << "# Component reference\n\n"
           "Every component type prefabs, scenes and scripts can name, with its prefab\n"
           "fields: kind, the value of a new component, and the names of enumeration\n"
           "values. Written from the live registration by `vorn docs` (do not edit by hand;\n"
           "a test fails when it differs). A field is set in a prefab as\n"
           "`\"fields\": {\"name\": value}` (see [content-formats.md](content-formats.md)) and\n"
           "read and written by scripts as a property of the same name.\n";
    for (const ComponentTypeInfo* info : types) {
        out << "\n## " << info->name << "\n\n";
        if (info->base)
            out << "Base: " << info->base->name << ". ";
        out << (info->isTransform ? "A transform (made with its object)."
                : info->add       ? "Added to objects by name."
                                  : "Abstract (only its derived types are added).")
            << "\n";
        if (info->fields.empty()) {
            out << "\nNo fields.\n";
            continue;
        }
        Sample sample;
        MakeSample(*info, sample);
        out << "\n| Field | Kind | Default | Values |\n|---|---|---|---|\n";
        for (const FieldInfo& field : info->fields) {
            std::string value = "—";
            if (sample.component && field.get)
                value = "`" + field.get(*sample.component).ToString() + "`";
            out << "| `" << field.name << "` | " << Cell(KindOf(field)) << " | " << Cell(value)
                << " | " << Cell(NotesOf(field)) << " |\n";
        }
    }
    return out.str();
}

}  // namespace Engine
