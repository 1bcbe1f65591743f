#pragma once

#include <string>
#include <vector>

struct lua_State;

namespace google::protobuf {
class FieldDescriptor;
class Message;
}  // namespace google::protobuf

namespace Vorn::Framework::Lua::Pb {

// Fills a dynamic message from a script table for pb.encode: fields by name,
// repeated fields from sequences, maps from tables, nested messages from
// tables (at most MAX_NESTING levels below the top, so a table that holds
// itself is an error, not a stack overflow), enums from names or numbers,
// 64-bit integers from numbers or text, and the unknown fields a decode kept
// for the table. Unknown keys are ignored. Throws PbError naming the field.
class PbMessageWriter {
public:
    explicit PbMessageWriter(lua_State* L) : _L(L) {}

    void Write(int table, google::protobuf::Message& message);

private:
    // One step of the path to the value being written, rendered only for an
    // error ("Person.tags[key]", "Person.scores[2]").
    struct Step {
        const std::string* field;  // or null for an index
        long index;                // 1-based item, or KEY / VALUE of a map entry
    };
    static constexpr long KEY = -1;
    static constexpr long VALUE = -2;
    std::string Path() const;

    void Fill(int table, google::protobuf::Message& message, int depth);
    // Sets (or, for repeated fields, appends) the value at `index`.
    void SetValue(int index, google::protobuf::Message& message,
                  const google::protobuf::FieldDescriptor* field, int depth);
    // As SetValue for the non-message types; its errors lack the path.
    void SetScalar(int index, google::protobuf::Message& message,
                   const google::protobuf::FieldDescriptor* field);
    int ToEnum(int index, const google::protobuf::FieldDescriptor* field);

    lua_State* _L;
    const std::string* _topName = nullptr;
    std::vector<Step> _path;
};

}  // namespace Vorn::Framework::Lua::Pb
