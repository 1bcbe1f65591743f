#include "script/modules/LuaPb.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/descriptor_database.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/message.h>

#include <lua.hpp>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace pb = google::protobuf;

// The schema of one interpreter state: every file pb.load gave it, and the
// pool and message factory built over them (rebuilt after each load, since
// a pool cannot take files that refer to ones it already failed to find).
struct Schema {
    pb::SimpleDescriptorDatabase database;
    std::vector<std::string> fileNames;
    std::unique_ptr<pb::DescriptorPool> pool;
    std::unique_ptr<pb::DynamicMessageFactory> factory;
};

struct FirstError : pb::DescriptorPool::ErrorCollector {
    std::string text;
    void AddError(const std::string& filename, const std::string& element, const pb::Message*,
                  ErrorLocation, const std::string& message) override {
        if (text.empty())
            text = filename + ": " + element + ": " + message;
    }
};

char g_schemaKey;

Schema& SchemaOf(lua_State* L) {
    lua_pushlightuserdata(L, &g_schemaKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* schema = static_cast<Schema*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    if (schema)
        return *schema;
    void* memory = lua_newuserdata(L, sizeof(Schema));
    schema = new (memory) Schema();
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, [](lua_State* L) {
        static_cast<Schema*>(lua_touserdata(L, 1))->~Schema();
        return 0;
    });
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    lua_pushlightuserdata(L, &g_schemaKey);
    lua_insert(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
    return *schema;
}

std::string Normalize(std::string name) {
    if (!name.empty() && name.front() == '.')
        name.erase(0, 1);
    return name;
}

const pb::Descriptor* FindMessage(Schema& schema, const std::string& name) {
    if (!schema.pool)
        return nullptr;
    return schema.pool->FindMessageTypeByName(Normalize(name));
}

// Raised inside the module's native part; turned into a script error once the
// native objects are gone.
struct PbError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// --- table -> message ---

void FillMessage(lua_State* L, int index, pb::Message& message, const std::string& path);

std::int64_t ToInt64(lua_State* L, int index, const std::string& path) {
    if (lua_type(L, index) == LUA_TNUMBER) {
        lua_Number n = lua_tonumber(L, index);
        if (!(n >= -9223372036854775808.0 && n < 9223372036854775808.0))
            throw PbError(path + ": number out of range");
        return static_cast<std::int64_t>(n);
    }
    if (lua_type(L, index) == LUA_TSTRING) {
        // 64-bit values beyond 2^53 travel as decimal text.
        std::string text = lua_tostring(L, index);
        try {
            std::size_t used = 0;
            long long value = std::stoll(text, &used);
            if (used == text.size())
                return value;
        } catch (const std::exception&) {
        }
        try {
            std::size_t used = 0;
            unsigned long long value = std::stoull(text, &used);
            if (used == text.size() && text.front() != '-')
                return static_cast<std::int64_t>(value);
        } catch (const std::exception&) {
        }
    }
    throw PbError(path + ": integer expected, got " + luaL_typename(L, index));
}

lua_Number ToNumber(lua_State* L, int index, const std::string& path) {
    if (lua_type(L, index) != LUA_TNUMBER)
        throw PbError(path + ": number expected, got " + luaL_typename(L, index));
    return lua_tonumber(L, index);
}

std::string ToBytes(lua_State* L, int index, const std::string& path) {
    if (lua_type(L, index) != LUA_TSTRING)
        throw PbError(path + ": string expected, got " + luaL_typename(L, index));
    std::size_t size = 0;
    const char* bytes = lua_tolstring(L, index, &size);
    return std::string(bytes, size);
}

int ToEnum(lua_State* L, int index, const pb::FieldDescriptor* field, const std::string& path) {
    if (lua_type(L, index) == LUA_TSTRING) {
        const pb::EnumValueDescriptor* value =
            field->enum_type()->FindValueByName(lua_tostring(L, index));
        if (!value)
            throw PbError(path + ": no value '" + lua_tostring(L, index) + "' in " +
                          field->enum_type()->full_name());
        return value->number();
    }
    return static_cast<int>(ToInt64(L, index, path));
}

// Sets (or, for repeated fields, appends) the value at `index`.
void SetValue(lua_State* L, int index, pb::Message& message, const pb::FieldDescriptor* field,
              const std::string& path) {
    const pb::Reflection* reflection = message.GetReflection();
    bool repeated = field->is_repeated();
    switch (field->cpp_type()) {
        case pb::FieldDescriptor::CPPTYPE_INT32: {
            auto value = static_cast<std::int32_t>(ToInt64(L, index, path));
            repeated ? reflection->AddInt32(&message, field, value)
                     : reflection->SetInt32(&message, field, value);
            break;
        }
        case pb::FieldDescriptor::CPPTYPE_INT64: {
            std::int64_t value = ToInt64(L, index, path);
            repeated ? reflection->AddInt64(&message, field, value)
                     : reflection->SetInt64(&message, field, value);
            break;
        }
        case pb::FieldDescriptor::CPPTYPE_UINT32: {
            auto value = static_cast<std::uint32_t>(ToInt64(L, index, path));
            repeated ? reflection->AddUInt32(&message, field, value)
                     : reflection->SetUInt32(&message, field, value);
            break;
        }
        case pb::FieldDescriptor::CPPTYPE_UINT64: {
            auto value = static_cast<std::uint64_t>(ToInt64(L, index, path));
            repeated ? reflection->AddUInt64(&message, field, value)
                     : reflection->SetUInt64(&message, field, value);
            break;
        }
        case pb::FieldDescriptor::CPPTYPE_DOUBLE: {
            double value = ToNumber(L, index, path);
            repeated ? reflection->AddDouble(&message, field, value)
                     : reflection->SetDouble(&message, field, value);
            break;
        }
        case pb::FieldDescriptor::CPPTYPE_FLOAT: {
            auto value = static_cast<float>(ToNumber(L, index, path));
            repeated ? reflection->AddFloat(&message, field, value)
                     : reflection->SetFloat(&message, field, value);
            break;
        }
        case pb::FieldDescriptor::CPPTYPE_BOOL: {
            if (!lua_isboolean(L, index))
                throw PbError(path + ": boolean expected, got " + luaL_typename(L, index));
            bool value = lua_toboolean(L, index) != 0;
            repeated ? reflection->AddBool(&message, field, value)
                     : reflection->SetBool(&message, field, value);
            break;
        }
        case pb::FieldDescriptor::CPPTYPE_ENUM: {
            int value = ToEnum(L, index, field, path);
            repeated ? reflection->AddEnumValue(&message, field, value)
                     : reflection->SetEnumValue(&message, field, value);
            break;
        }
        case pb::FieldDescriptor::CPPTYPE_STRING: {
            std::string value = ToBytes(L, index, path);
            repeated ? reflection->AddString(&message, field, std::move(value))
                     : reflection->SetString(&message, field, std::move(value));
            break;
        }
        case pb::FieldDescriptor::CPPTYPE_MESSAGE: {
            if (!lua_istable(L, index))
                throw PbError(path + ": table expected, got " + luaL_typename(L, index));
            pb::Message* child = repeated ? reflection->AddMessage(&message, field)
                                          : reflection->MutableMessage(&message, field);
            FillMessage(L, index, *child, path);
            break;
        }
    }
}

void FillMessage(lua_State* L, int index, pb::Message& message, const std::string& path) {
    if (index < 0)
        index = lua_gettop(L) + index + 1;
    luaL_checkstack(L, 8, "message nested too deeply");
    const pb::Descriptor* descriptor = message.GetDescriptor();
    for (int i = 0; i < descriptor->field_count(); ++i) {
        const pb::FieldDescriptor* field = descriptor->field(i);
        lua_pushstring(L, field->name().c_str());
        lua_rawget(L, index);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            continue;
        }
        std::string fieldPath = path + "." + field->name();
        int value = lua_gettop(L);
        if (field->is_map()) {
            if (!lua_istable(L, value))
                throw PbError(fieldPath + ": table expected, got " + luaL_typename(L, value));
            const pb::Descriptor* entry = field->message_type();
            lua_pushnil(L);
            while (lua_next(L, value)) {
                pb::Message* item = message.GetReflection()->AddMessage(&message, field);
                // Both halves through the entry's own fields, so key types convert as values do.
                lua_pushvalue(L, -2);
                SetValue(L, lua_gettop(L), *item, entry->map_key(), fieldPath + "[key]");
                lua_pop(L, 1);
                SetValue(L, lua_gettop(L), *item, entry->map_value(), fieldPath + "[value]");
                lua_pop(L, 1);
            }
        } else if (field->is_repeated()) {
            if (!lua_istable(L, value))
                throw PbError(fieldPath + ": table expected, got " + luaL_typename(L, value));
            std::size_t count = lua_objlen(L, value);
            for (std::size_t n = 1; n <= count; ++n) {
                lua_rawgeti(L, value, static_cast<int>(n));
                SetValue(L, lua_gettop(L), message, field,
                         fieldPath + "[" + std::to_string(n) + "]");
                lua_pop(L, 1);
            }
        } else {
            SetValue(L, value, message, field, fieldPath);
        }
        lua_settop(L, value - 1);
    }
}

// --- message -> table ---

void PushMessage(lua_State* L, const pb::Message& message);

void PushInt64(lua_State* L, std::int64_t value) {
    if (value >= -(1LL << 53) && value <= (1LL << 53)) {
        lua_pushnumber(L, static_cast<lua_Number>(value));
    } else {
        std::string text = std::to_string(value);
        lua_pushlstring(L, text.data(), text.size());
    }
}

void PushUInt64(lua_State* L, std::uint64_t value) {
    if (value <= (1ULL << 53)) {
        lua_pushnumber(L, static_cast<lua_Number>(value));
    } else {
        std::string text = std::to_string(value);
        lua_pushlstring(L, text.data(), text.size());
    }
}

// Pushes one value of `field` (item `n` of a repeated one, or the value when n < 0).
void PushValue(lua_State* L, const pb::Message& message, const pb::FieldDescriptor* field, int n) {
    const pb::Reflection* r = message.GetReflection();
    bool rep = n >= 0;
    switch (field->cpp_type()) {
        case pb::FieldDescriptor::CPPTYPE_INT32:
            lua_pushnumber(
                L, rep ? r->GetRepeatedInt32(message, field, n) : r->GetInt32(message, field));
            break;
        case pb::FieldDescriptor::CPPTYPE_INT64:
            PushInt64(L,
                      rep ? r->GetRepeatedInt64(message, field, n) : r->GetInt64(message, field));
            break;
        case pb::FieldDescriptor::CPPTYPE_UINT32:
            lua_pushnumber(
                L, rep ? r->GetRepeatedUInt32(message, field, n) : r->GetUInt32(message, field));
            break;
        case pb::FieldDescriptor::CPPTYPE_UINT64:
            PushUInt64(
                L, rep ? r->GetRepeatedUInt64(message, field, n) : r->GetUInt64(message, field));
            break;
        case pb::FieldDescriptor::CPPTYPE_DOUBLE:
            lua_pushnumber(
                L, rep ? r->GetRepeatedDouble(message, field, n) : r->GetDouble(message, field));
            break;
        case pb::FieldDescriptor::CPPTYPE_FLOAT:
            lua_pushnumber(
                L, rep ? r->GetRepeatedFloat(message, field, n) : r->GetFloat(message, field));
            break;
        case pb::FieldDescriptor::CPPTYPE_BOOL:
            lua_pushboolean(
                L, rep ? r->GetRepeatedBool(message, field, n) : r->GetBool(message, field));
            break;
        case pb::FieldDescriptor::CPPTYPE_ENUM: {
            int number =
                rep ? r->GetRepeatedEnumValue(message, field, n) : r->GetEnumValue(message, field);
            const pb::EnumValueDescriptor* value = field->enum_type()->FindValueByNumber(number);
            if (value)
                lua_pushstring(L, value->name().c_str());
            else
                lua_pushnumber(L, number);
            break;
        }
        case pb::FieldDescriptor::CPPTYPE_STRING: {
            std::string scratch;
            const std::string& text =
                rep ? r->GetRepeatedStringReference(message, field, n, &scratch)
                    : r->GetStringReference(message, field, &scratch);
            lua_pushlstring(L, text.data(), text.size());
            break;
        }
        case pb::FieldDescriptor::CPPTYPE_MESSAGE:
            PushMessage(
                L, rep ? r->GetRepeatedMessage(message, field, n) : r->GetMessage(message, field));
            break;
    }
}

void PushMessage(lua_State* L, const pb::Message& message) {
    luaL_checkstack(L, 8, "message nested too deeply");
    const pb::Reflection* reflection = message.GetReflection();
    std::vector<const pb::FieldDescriptor*> fields;
    reflection->ListFields(message, &fields);
    lua_createtable(L, 0, static_cast<int>(fields.size()));
    for (const pb::FieldDescriptor* field : fields) {
        if (field->is_map()) {
            int count = reflection->FieldSize(message, field);
            lua_createtable(L, 0, count);
            for (int n = 0; n < count; ++n) {
                const pb::Message& entry = reflection->GetRepeatedMessage(message, field, n);
                PushValue(L, entry, field->message_type()->map_key(), -1);
                PushValue(L, entry, field->message_type()->map_value(), -1);
                lua_rawset(L, -3);
            }
        } else if (field->is_repeated()) {
            int count = reflection->FieldSize(message, field);
            lua_createtable(L, count, 0);
            for (int n = 0; n < count; ++n) {
                PushValue(L, message, field, n);
                lua_rawseti(L, -2, n + 1);
            }
        } else {
            PushValue(L, message, field, -1);
        }
        lua_setfield(L, -2, field->name().c_str());
    }
}

// --- the module's functions: Lua work in plain C, native work guarded ---

// Runs `body`; a C++ exception leaves its message on the stack and returns -1.
template <class F>
int Guard(lua_State* L, F body) {
    try {
        return body();
    } catch (const std::exception& error) {
        lua_pushstring(L, error.what());
    }
    return -1;
}

// pb.load(bytes of a FileDescriptorSet) -> true | false, error
int Load(lua_State* L) {
    std::size_t size = 0;
    const char* bytes = luaL_checklstring(L, 1, &size);
    int results = Guard(L, [&] {
        Schema& schema = SchemaOf(L);
        pb::FileDescriptorSet set;
        if (!set.ParseFromArray(bytes, static_cast<int>(size))) {
            lua_pushboolean(L, 0);
            lua_pushstring(L, "pb.load: not a serialized FileDescriptorSet");
            return 2;
        }
        for (const auto& file : set.file()) {
            pb::FileDescriptorProto existing;
            if (schema.database.FindFileByName(file.name(), &existing))
                continue;
            schema.database.Add(file);
            schema.fileNames.push_back(file.name());
        }
        FirstError errors;
        auto pool = std::make_unique<pb::DescriptorPool>(&schema.database, &errors);
        for (const auto& name : schema.fileNames) {
            if (!pool->FindFileByName(name)) {
                lua_pushboolean(L, 0);
                std::string text =
                    "pb.load: " + (errors.text.empty() ? "cannot build " + name : errors.text);
                lua_pushlstring(L, text.data(), text.size());
                return 2;
            }
        }
        schema.factory = std::make_unique<pb::DynamicMessageFactory>(pool.get());
        schema.pool = std::move(pool);
        lua_pushboolean(L, 1);
        return 1;
    });
    return results >= 0 ? results : lua_error(L);
}

// pb.encode(type, table) -> bytes
int Encode(lua_State* L) {
    const char* type = luaL_checkstring(L, 1);
    luaL_checktype(L, 2, LUA_TTABLE);
    int results = Guard(L, [&] {
        Schema& schema = SchemaOf(L);
        const pb::Descriptor* descriptor = FindMessage(schema, type);
        if (!descriptor)
            throw PbError(std::string("pb.encode: unknown type '") + type + "'");
        std::unique_ptr<pb::Message> message(schema.factory->GetPrototype(descriptor)->New());
        FillMessage(L, 2, *message, descriptor->name());
        std::string bytes;
        if (!message->SerializeToString(&bytes))
            throw PbError("pb.encode: " + descriptor->name() + " is missing required fields");
        lua_pushlstring(L, bytes.data(), bytes.size());
        return 1;
    });
    return results >= 0 ? results : lua_error(L);
}

// pb.decode(type, bytes) -> table
int Decode(lua_State* L) {
    const char* type = luaL_checkstring(L, 1);
    std::size_t size = 0;
    const char* bytes = luaL_optlstring(L, 2, "", &size);
    int results = Guard(L, [&] {
        Schema& schema = SchemaOf(L);
        const pb::Descriptor* descriptor = FindMessage(schema, type);
        if (!descriptor)
            throw PbError(std::string("pb.decode: unknown type '") + type + "'");
        std::unique_ptr<pb::Message> message(schema.factory->GetPrototype(descriptor)->New());
        if (!message->ParsePartialFromArray(bytes, static_cast<int>(size))) {
            throw PbError("pb.decode: malformed " + descriptor->name());
        }
        PushMessage(L, *message);
        return 1;
    });
    return results >= 0 ? results : lua_error(L);
}

void PushTypeInfo(lua_State* L, const std::string& fullName, const std::string& name,
                  const char* kind) {
    std::string dotted = "." + fullName;
    lua_pushlstring(L, dotted.data(), dotted.size());
    lua_pushlstring(L, name.data(), name.size());
    lua_pushstring(L, kind);
}

// pb.type(name) -> ".full.Name", "Name", "message" | "map" | "enum"; nothing when unknown.
int Type(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    int results = Guard(L, [&] {
        Schema& schema = SchemaOf(L);
        if (!schema.pool)
            return 0;
        std::string full = Normalize(name);
        if (const pb::Descriptor* message = schema.pool->FindMessageTypeByName(full)) {
            PushTypeInfo(L, message->full_name(), message->name(),
                         message->options().map_entry() ? "map" : "message");
            return 3;
        }
        if (const pb::EnumDescriptor* enumeration = schema.pool->FindEnumTypeByName(full)) {
            PushTypeInfo(L, enumeration->full_name(), enumeration->name(), "enum");
            return 3;
        }
        return 0;
    });
    return results >= 0 ? results : lua_error(L);
}

void CollectTypes(const pb::Descriptor* message, std::vector<std::string>& names) {
    names.push_back(message->full_name());
    for (int i = 0; i < message->nested_type_count(); ++i)
        CollectTypes(message->nested_type(i), names);
    for (int i = 0; i < message->enum_type_count(); ++i)
        names.push_back(message->enum_type(i)->full_name());
}

// pb.types() -> iterator of (".full.Name", "Name", kind) over every loaded type.
int Types(lua_State* L) {
    int results = Guard(L, [&] {
        Schema& schema = SchemaOf(L);
        std::vector<std::string> names;
        if (schema.pool) {
            for (const auto& fileName : schema.fileNames) {
                const pb::FileDescriptor* file = schema.pool->FindFileByName(fileName);
                if (!file)
                    continue;
                for (int i = 0; i < file->message_type_count(); ++i)
                    CollectTypes(file->message_type(i), names);
                for (int i = 0; i < file->enum_type_count(); ++i)
                    names.push_back(file->enum_type(i)->full_name());
            }
        }
        lua_createtable(L, static_cast<int>(names.size()), 0);
        for (std::size_t i = 0; i < names.size(); ++i) {
            lua_pushlstring(L, names[i].data(), names[i].size());
            lua_rawseti(L, -2, static_cast<int>(i + 1));
        }
        return 1;
    });
    if (results < 0)
        return lua_error(L);
    lua_pushnumber(L, 0);
    lua_pushcclosure(
        L,
        [](lua_State* L) {
            int next = static_cast<int>(lua_tonumber(L, lua_upvalueindex(2))) + 1;
            lua_pushnumber(L, next);
            lua_replace(L, lua_upvalueindex(2));
            lua_rawgeti(L, lua_upvalueindex(1), next);
            if (lua_isnil(L, -1))
                return 0;
            lua_pushcfunction(L, &Type);
            lua_insert(L, -2);
            lua_call(L, 1, 3);
            return 3;
        },
        2);
    return 1;
}

// pb.clear(): forgets every loaded file.
int Clear(lua_State* L) {
    Guard(L, [&] {
        Schema& schema = SchemaOf(L);
        schema.factory.reset();
        schema.pool.reset();
        schema.fileNames.clear();
        schema.database.~SimpleDescriptorDatabase();
        new (&schema.database) pb::SimpleDescriptorDatabase();
        return 0;
    });
    return 0;
}

const luaL_Reg FUNCTIONS[] = {
    {"load", Load},   {"encode", Encode}, {"decode", Decode}, {"type", Type},
    {"types", Types}, {"clear", Clear},   {nullptr, nullptr},
};

}  // namespace

extern "C" int luaopen_pb(lua_State* L) {
    SchemaOf(L);
    luaL_register(L, "pb", FUNCTIONS);
    return 1;
}
