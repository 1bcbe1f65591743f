#pragma once

#include <string>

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
    void Fill(int table, google::protobuf::Message& message, const std::string& path, int depth);
    // Sets (or, for repeated fields, appends) the value at `index`.
    void SetValue(int index, google::protobuf::Message& message,
                  const google::protobuf::FieldDescriptor* field, const std::string& path,
                  int depth);
    int ToEnum(int index, const google::protobuf::FieldDescriptor* field, const std::string& path);

    lua_State* _L;
    std::string _topName;
};

}  // namespace Vorn::Framework::Lua::Pb
