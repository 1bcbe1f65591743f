#pragma once

struct lua_State;

namespace google::protobuf {
class FieldDescriptor;
class Message;
}  // namespace google::protobuf

namespace Vorn::Framework::Lua::Pb {

struct PbOptions;

// Turns a parsed dynamic message into script tables for pb.decode, as the
// state's options say: enums as names or numbers, 64-bit integers as numbers
// or text, absent fields filled from the type's defaults, each message's
// unknown fields kept beside its table, and each message's hook run on its
// table (its result, when not nil, taking the table's place).
class PbMessageReader {
public:
    PbMessageReader(lua_State* L, const PbOptions& options);

    // Pushes the table of `message`; fills the table at `target` instead when
    // it is not 0.
    void Read(const google::protobuf::Message& message, int target);

private:
    void PushMessage(const google::protobuf::Message& message);
    void Fill(const google::protobuf::Message& message, int table);
    void PushValue(const google::protobuf::Message& message,
                   const google::protobuf::FieldDescriptor* field, int n);
    void RunHook(const google::protobuf::Message& message);

    lua_State* _L;
    const PbOptions& _options;
    int _hooks = 0;
    int _defaults = 0;
    int _built = 0;
};

}  // namespace Vorn::Framework::Lua::Pb
