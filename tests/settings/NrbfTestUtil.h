/*
 * Loads stored NRBF fixtures and turns a stream into text, so that a test can compare two streams
 * record by record and get a readable difference. Describe parses the bytes with NrbfReader,
 * prints the root id and then one line per object in id order. References are printed as "#id" and
 * not followed, so a cyclic graph still gives finite text.
 */
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "settings/nrbf/NrbfReader.h"

namespace NrbfTest {

inline std::vector<std::uint8_t> ReadFixture(const std::string& name) {
    std::ifstream in(std::string(VORN_TEST_DATA_DIR) + "/nrbf/" + name, std::ios::binary);
    if (!in)
        throw std::runtime_error("missing fixture " + name);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A text form of a stream's records and values. A list's `_version` counter is
// left out: it counts the changes the writing program made, which no stored
// content reflects.
inline std::string Describe(const std::vector<std::uint8_t>& bytes) {
    using namespace Vorn::Core::Nrbf;
    Document doc = NrbfReader::Read(bytes);
    // Sorting by id makes the text independent of the order in which doc.objects is iterated. The
    // pointers stay valid because doc outlives the map.
    std::map<std::int32_t, const Object*> sorted;
    for (const auto& [id, object] : doc.objects)
        sorted[id] = &object;
    std::ostringstream out;
    out << "root " << doc.rootId << "\n";
    auto value = [&](const Value& v) {
        switch (v.kind) {
            case Value::Kind::Null:
                return std::string("null");
            case Value::Kind::Reference:
                return "#" + std::to_string(v.reference);
            case Value::Kind::Primitive:
                // An integer shows its value. Any other primitive prints as "prim", so a
                // difference in a double, say, does not show.
                if (auto* i = std::get_if<std::int64_t>(&v.primitive))
                    return std::to_string(*i);
                return std::string("prim");
        }
        return std::string();
    };
    for (const auto& [id, object] : sorted) {
        // The offset is part of the text, so equal texts also mean that the records start at the
        // same positions.
        out << id << " " << RecordTypeName(object->record) << " @" << object->offset;
        if (object->kind == ObjectKind::String)
            out << " '" << object->string << "'";
        if (object->kind == ObjectKind::Class) {
            const ClassInfo& info = *object->classInfo;
            out << " " << info.name << " lib '" << info.libraryName << "'";
            for (std::size_t i = 0; i < info.memberNames.size(); ++i) {
                out << " " << info.memberNames[i];
                if (!info.memberTypes.empty()) {
                    out << ":" << int(info.memberTypes[i].type) << "/"
                        << info.memberTypes[i].className;
                }
                out << "=" << (info.memberNames[i] == "_version" ? "*" : value(object->values[i]));
            }
        }
        if (object->kind == ObjectKind::Array) {
            for (const auto& v : object->values)
                out << " " << value(v);
        }
        out << "\n";
    }
    return out.str();
}

}  // namespace NrbfTest
