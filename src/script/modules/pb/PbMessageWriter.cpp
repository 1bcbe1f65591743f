/*
 * Fills a protobuf message from a Lua table by reflection. Fill looks up each field of the
 * descriptor in the table, SetValue sends submessages back to Fill and other values to SetScalar,
 * and errors leave as PbError. While descending, the steps taken are kept in _path, so a failure
 * can name the exact place in the script's data. Stack indexes passed between the methods must be
 * absolute, since each of them may push more values.
 */
#include "script/modules/pb/PbMessageWriter.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <lua.hpp>

#include "script/modules/pb/PbError.h"
#include "script/modules/pb/PbInteger.h"
#include "script/modules/pb/PbUnknownFields.h"

namespace Vorn::Framework::Lua::Pb {

namespace pb = google::protobuf;

// The path is cleared because a call that threw leaves its steps behind. _topName points into the
// descriptor, which has to stay alive during the call.
void PbMessageWriter::Write(int table, pb::Message& message) {
    _topName = &message.GetDescriptor()->name();
    _path.clear();
    Fill(table, message, 0);
}

// Spells the steps as a script author would, such as Msg.items[3].name or Msg.tags[key]. A step
// with a field is a name; one without is a list index or one of the two map marks.
std::string PbMessageWriter::Path() const {
    std::string path = *_topName;
    for (const Step& step : _path) {
        if (step.field)
            path += "." + *step.field;
        else if (step.index == KEY)
            path += "[key]";
        else if (step.index == VALUE)
            path += "[value]";
        else
            path += "[" + std::to_string(step.index) + "]";
    }
    return path;
}

// Text is looked up as a value name, so "2" is not read as the number 2. The error starts with a
// colon because SetValue puts the path in front.
int PbMessageWriter::ToEnum(int index, const pb::FieldDescriptor* field) {
    lua_State* L = _L;
    if (lua_type(L, index) == LUA_TSTRING) {
        const pb::EnumValueDescriptor* value =
            field->enum_type()->FindValueByName(lua_tostring(L, index));
        if (!value)
            throw PbError(std::string(": no value '") + lua_tostring(L, index) + "' in " +
                          field->enum_type()->full_name());
        return value->number();
    }
    return static_cast<int>(ToInt64(L, index, ""));
}

// `depth` is the level of `message`, with the top message at 0. For a repeated field each call
// appends one item.
void PbMessageWriter::SetValue(int index, pb::Message& message, const pb::FieldDescriptor* field,
                               int depth) {
    lua_State* L = _L;
    if (field->cpp_type() != pb::FieldDescriptor::CPPTYPE_MESSAGE) {
        // The converters get an empty name and throw texts such as ": integer expected, got
        // table". The path is added here, so it is built just when something fails.
        try {
            SetScalar(index, message, field);
        } catch (const PbError& error) {
            throw PbError(Path() + error.what());
        }
        return;
    }
    if (!lua_istable(L, index))
        throw PbError(Path() + ": table expected, got " + luaL_typename(L, index));
    // A message at level 99 may still hold a child, and one at level 100 may not. This also ends
    // the descent into a table that contains itself.
    if (depth >= MAX_NESTING)
        throw PbError("pb.encode: " + *_topName + ": messages nested deeper than " +
                      std::to_string(MAX_NESTING) + " levels");
    const pb::Reflection* reflection = message.GetReflection();
    // Both calls create the submessage at once, so an empty table still gives a present, empty
    // message.
    pb::Message* child = field->is_repeated() ? reflection->AddMessage(&message, field)
                                              : reflection->MutableMessage(&message, field);
    Fill(index, *child, depth + 1);
}

// Items of a repeated field are appended, so their order is the order of the calls.
void PbMessageWriter::SetScalar(int index, pb::Message& message, const pb::FieldDescriptor* field) {
    lua_State* L = _L;
    const pb::Reflection* reflection = message.GetReflection();
    bool repeated = field->is_repeated();
    switch (field->cpp_type()) {
        case pb::FieldDescriptor::CPPTYPE_INT32: {
            // Keeps the low 32 bits: 4294967295 is stored as -1.
            auto value = static_cast<std::int32_t>(ToInt64(L, index, ""));
            repeated ? reflection->AddInt32(&message, field, value)
                     : reflection->SetInt32(&message, field, value);
            break;
        }
        case pb::FieldDescriptor::CPPTYPE_INT64: {
            std::int64_t value = ToInt64(L, index, "");
            repeated ? reflection->AddInt64(&message, field, value)
                     : reflection->SetInt64(&message, field, value);
            break;
        }
        case pb::FieldDescriptor::CPPTYPE_UINT32: {
            // A negative number wraps as in two's complement: -1 is stored as 4294967295.
            auto value = static_cast<std::uint32_t>(ToUInt64(L, index, ""));
            repeated ? reflection->AddUInt32(&message, field, value)
                     : reflection->SetUInt32(&message, field, value);
            break;
        }
        case pb::FieldDescriptor::CPPTYPE_UINT64: {
            std::uint64_t value = ToUInt64(L, index, "");
            repeated ? reflection->AddUInt64(&message, field, value)
                     : reflection->SetUInt64(&message, field, value);
            break;
        }
        case pb::FieldDescriptor::CPPTYPE_DOUBLE: {
            double value = ToDouble(L, index, "");
            repeated ? reflection->AddDouble(&message, field, value)
                     : reflection->SetDouble(&message, field, value);
            break;
        }
        case pb::FieldDescriptor::CPPTYPE_FLOAT: {
            // Rounds to the precision of a float, so 0.1 doesn't come back as the same double.
            auto value = static_cast<float>(ToDouble(L, index, ""));
            repeated ? reflection->AddFloat(&message, field, value)
                     : reflection->SetFloat(&message, field, value);
            break;
        }
        case pb::FieldDescriptor::CPPTYPE_BOOL: {
            if (!lua_isboolean(L, index))
                throw PbError(std::string(": boolean expected, got ") + luaL_typename(L, index));
            bool value = lua_toboolean(L, index) != 0;
            repeated ? reflection->AddBool(&message, field, value)
                     : reflection->SetBool(&message, field, value);
            break;
        }
        case pb::FieldDescriptor::CPPTYPE_ENUM: {
            int value = ToEnum(index, field);
            repeated ? reflection->AddEnumValue(&message, field, value)
                     : reflection->SetEnumValue(&message, field, value);
            break;
        }
        case pb::FieldDescriptor::CPPTYPE_STRING: {
            // Numbers are refused first, because lua_tolstring would turn one into text in its
            // stack slot.
            if (lua_type(L, index) != LUA_TSTRING)
                throw PbError(std::string(": string expected, got ") + luaL_typename(L, index));
            std::size_t size = 0;
            // The explicit size keeps zero bytes inside the text.
            const char* bytes = lua_tolstring(L, index, &size);
            repeated ? reflection->AddString(&message, field, std::string(bytes, size))
                     : reflection->SetString(&message, field, std::string(bytes, size));
            break;
        }
        // Not reached, since SetValue handles messages itself.
        case pb::FieldDescriptor::CPPTYPE_MESSAGE:
            break;
    }
}

// Goes by the descriptor's fields, not the table's keys, so a key that names no field is ignored.
void PbMessageWriter::Fill(int table, pb::Message& message, int depth) {
    lua_State* L = _L;
    luaL_checkstack(L, 8, "message nested too deeply");
    const pb::Descriptor* descriptor = message.GetDescriptor();
    const pb::Reflection* reflection = message.GetReflection();
    for (int i = 0; i < descriptor->field_count(); ++i) {
        const pb::FieldDescriptor* field = descriptor->field(i);
        lua_pushstring(L, field->name().c_str());
        // The raw lookup passes over metatables, so values inherited through __index count as
        // absent.
        lua_rawget(L, table);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            continue;
        }
        // Popped at the end of the round; if something throws in between, the step stays for Path
        // to read.
        _path.push_back(Step{&field->name(), 0});
        int value = lua_gettop(L);
        // Setting a second member would make libprotobuf drop the first silently, so it is an
        // error here. The "real" variant leaves out the synthetic oneof behind a proto3 optional
        // field.
        if (const pb::OneofDescriptor* oneof = field->real_containing_oneof()) {
            if (const pb::FieldDescriptor* set =
                    reflection->GetOneofFieldDescriptor(message, oneof))
                throw PbError(Path() + ": oneof '" + oneof->name() + "' already has '" +
                              set->name() + "'");
        }
        // Tested before is_repeated, which is true for maps as well.
        if (field->is_map()) {
            if (!lua_istable(L, value))
                throw PbError(Path() + ": table expected, got " + luaL_typename(L, value));
            const pb::Descriptor* entry = field->message_type();
            lua_pushnil(L);
            // lua_next has no fixed order, so the entries of equal tables may be written in
            // different orders.
            while (lua_next(L, value)) {
                pb::Message* item = reflection->AddMessage(&message, field);
                // Both halves through the entry's own fields, so key types convert as values do.
                _path.push_back(Step{nullptr, KEY});
                // Converts a copy and leaves the original key untouched for lua_next.
                lua_pushvalue(L, -2);
                // The entry is a message of its own and counts as a level, hence depth + 1.
                SetValue(lua_gettop(L), *item, entry->map_key(), depth + 1);
                lua_pop(L, 1);
                // The same step is reused, so an error in the value reads [value] instead of
                // [key].
                _path.back().index = VALUE;
                SetValue(lua_gettop(L), *item, entry->map_value(), depth + 1);
                lua_pop(L, 1);
                _path.pop_back();
            }
        } else if (field->is_repeated()) {
            if (!lua_istable(L, value))
                throw PbError(Path() + ": table expected, got " + luaL_typename(L, value));
            // A nil within this length is not skipped: the item's type check refuses it, and the
            // path names its index.
            std::size_t count = lua_objlen(L, value);
            _path.push_back(Step{nullptr, 0});
            for (std::size_t n = 1; n <= count; ++n) {
                _path.back().index = static_cast<long>(n);
                lua_rawgeti(L, value, static_cast<int>(n));
                // The depth stays the same, as a list is not a message; SetValue adds the level
                // for message items.
                SetValue(lua_gettop(L), message, field, depth);
                lua_pop(L, 1);
            }
            _path.pop_back();
        } else {
            SetValue(value, message, field, depth);
        }
        _path.pop_back();
        // Drops the field's value and anything above it, so each round starts at the same stack
        // height.
        lua_settop(L, value - 1);
    }
    // Takes the unknown fields kept for this table, so that data outside the schema can survive
    // decoding and encoding again.
    RestoreUnknownFields(L, table, reflection->MutableUnknownFields(&message));
}

}  // namespace Vorn::Framework::Lua::Pb
