// pb.decode over arbitrary bytes, against a schema of every field kind
// (scalars of each wire type, strings, bytes, an enum, a nested and a repeated
// message, a packed list, a message of its own type inside). Decoding fails
// with a script error or gives a table, which is encoded again; only a crash
// is a fault.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <google/protobuf/descriptor.pb.h>
#include <sanitizer/lsan_interface.h>
#include <lua.hpp>

#include "script/modules/LuaPb.h"

namespace {

namespace pb = google::protobuf;

std::string Schema() {
    pb::FileDescriptorSet set;
    pb::FileDescriptorProto* file = set.add_file();
    file->set_name("fuzz.proto");
    file->set_package("fuzz");
    file->set_syntax("proto2");
    pb::EnumDescriptorProto* kind = file->add_enum_type();
    kind->set_name("Kind");
    kind->add_value()->set_name("A");
    kind->mutable_value(0)->set_number(0);
    kind->add_value()->set_name("B");
    kind->mutable_value(1)->set_number(1);

    pb::DescriptorProto* message = file->add_message_type();
    message->set_name("Outer");
    struct Field {
        const char* name;
        pb::FieldDescriptorProto::Type type;
        pb::FieldDescriptorProto::Label label;
        const char* typeName;
        bool packed;
    } fields[] = {
        {"i32", pb::FieldDescriptorProto::TYPE_INT32, pb::FieldDescriptorProto::LABEL_OPTIONAL,
         nullptr, false},
        {"i64", pb::FieldDescriptorProto::TYPE_INT64, pb::FieldDescriptorProto::LABEL_OPTIONAL,
         nullptr, false},
        {"u64", pb::FieldDescriptorProto::TYPE_UINT64, pb::FieldDescriptorProto::LABEL_OPTIONAL,
         nullptr, false},
        {"s64", pb::FieldDescriptorProto::TYPE_SINT64, pb::FieldDescriptorProto::LABEL_OPTIONAL,
         nullptr, false},
        {"f64", pb::FieldDescriptorProto::TYPE_FIXED64, pb::FieldDescriptorProto::LABEL_OPTIONAL,
         nullptr, false},
        {"sf32", pb::FieldDescriptorProto::TYPE_SFIXED32, pb::FieldDescriptorProto::LABEL_OPTIONAL,
         nullptr, false},
        {"d", pb::FieldDescriptorProto::TYPE_DOUBLE, pb::FieldDescriptorProto::LABEL_OPTIONAL,
         nullptr, false},
        {"f", pb::FieldDescriptorProto::TYPE_FLOAT, pb::FieldDescriptorProto::LABEL_OPTIONAL,
         nullptr, false},
        {"flag", pb::FieldDescriptorProto::TYPE_BOOL, pb::FieldDescriptorProto::LABEL_OPTIONAL,
         nullptr, false},
        {"s", pb::FieldDescriptorProto::TYPE_STRING, pb::FieldDescriptorProto::LABEL_OPTIONAL,
         nullptr, false},
        {"b", pb::FieldDescriptorProto::TYPE_BYTES, pb::FieldDescriptorProto::LABEL_OPTIONAL,
         nullptr, false},
        {"kind", pb::FieldDescriptorProto::TYPE_ENUM, pb::FieldDescriptorProto::LABEL_OPTIONAL,
         ".fuzz.Kind", false},
        {"next", pb::FieldDescriptorProto::TYPE_MESSAGE, pb::FieldDescriptorProto::LABEL_OPTIONAL,
         ".fuzz.Outer", false},
        {"list", pb::FieldDescriptorProto::TYPE_MESSAGE, pb::FieldDescriptorProto::LABEL_REPEATED,
         ".fuzz.Outer", false},
        {"packed", pb::FieldDescriptorProto::TYPE_SINT32, pb::FieldDescriptorProto::LABEL_REPEATED,
         nullptr, true},
        {"names", pb::FieldDescriptorProto::TYPE_STRING, pb::FieldDescriptorProto::LABEL_REPEATED,
         nullptr, false},
        {"kinds", pb::FieldDescriptorProto::TYPE_ENUM, pb::FieldDescriptorProto::LABEL_REPEATED,
         ".fuzz.Kind", false},
    };
    int number = 1;
    for (const Field& f : fields) {
        pb::FieldDescriptorProto* field = message->add_field();
        field->set_name(f.name);
        field->set_number(number++);
        field->set_type(f.type);
        field->set_label(f.label);
        if (f.typeName)
            field->set_type_name(f.typeName);
        if (f.packed)
            field->mutable_options()->set_packed(true);
    }
    return set.SerializeAsString();
}

// The state lives for the run. LuaJIT keeps its heap in memory of its own,
// which the leak checker does not scan: what the schema holds through it
// (made here, with the message prototype the first decode makes) would read
// as leaked.
lua_State* State() {
    static lua_State* state = [] {
        __lsan::ScopedDisabler notLeaks;
        lua_State* L = luaL_newstate();
        luaL_openlibs(L);
        luaopen_pb(L);
        lua_settop(L, 0);
        std::string schema = Schema();
        lua_getglobal(L, "pb");
        lua_getfield(L, -1, "load");
        lua_pushlstring(L, schema.data(), schema.size());
        if (lua_pcall(L, 1, 1, 0) != 0 || !lua_toboolean(L, -1))
            std::abort();
        lua_settop(L, 0);
        lua_getglobal(L, "pb");
        lua_getfield(L, -1, "decode");
        lua_pushstring(L, "fuzz.Outer");
        lua_pushstring(L, "");
        lua_pcall(L, 2, 1, 0);
        lua_settop(L, 0);
        return L;
    }();
    return state;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lua_State* L = State();
    lua_getglobal(L, "pb");
    lua_getfield(L, 1, "decode");
    lua_pushstring(L, "fuzz.Outer");
    lua_pushlstring(L, reinterpret_cast<const char*>(data), size);
    if (lua_pcall(L, 2, 1, 0) == 0 && lua_istable(L, -1)) {
        lua_getfield(L, 1, "encode");
        lua_pushstring(L, "fuzz.Outer");
        lua_pushvalue(L, -3);
        lua_pcall(L, 2, 1, 0);
    }
    lua_settop(L, 0);
    lua_gc(L, LUA_GCSTEP, 0);
    return 0;
}
