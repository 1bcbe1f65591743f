/*
 * Converts the two setting records between their plain data structs and an NRBF byte stream.
 * Reading parses the bytes into a Document, checks the root's class name, and lets a RecordReader
 * pull out members by name into a fresh struct that owns its strings. Writing goes through a
 * RecordWriter used for one record: its constructor emits the header and library, the record's
 * members follow, and lists are queued and written afterwards until the queue is empty. Object ids
 * come from one running counter, so the order of the write calls decides the bytes produced.
 */
#include "settings/SettingSerializer.h"

#include <deque>
#include <functional>

#include "base/Exceptions.h"
#include "settings/nrbf/NrbfReader.h"
#include "settings/nrbf/NrbfWriter.h"

namespace Vorn::Core {

namespace {

using namespace Nrbf;

const std::string STRING_TYPE =
    "System.String, mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";
const std::string INT32_TYPE =
    "System.Int32, mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";
// Built from STRING_TYPE, so it must stay below it: constants in one source file are initialised
// from top to bottom, and a swap would read a string not yet constructed.
const std::string LIST_CLASS = "System.Collections.Generic.List`1[[" + STRING_TYPE + "]]";
const std::string OBSERVABLE_LIST_CLASS =
    std::string(SettingSerializer::RECORD_NAMESPACE) + ".ObservableList`1[[" + STRING_TYPE + "]]";
const std::string LUA_ENCRYPT_CLASS =
    std::string(SettingSerializer::RECORD_NAMESPACE) + ".LuaEncrypt";

std::string FullRecordName(std::string_view shortName) {
    return std::string(SettingSerializer::RECORD_NAMESPACE) + "." + std::string(shortName);
}

// ---- reading ----

std::string TypeNameOf(const Object& object) {
    // The result only feeds the text of cast errors. Arrays other than string arrays share one
    // general name.
    switch (object.kind) {
        case ObjectKind::String:
            return "System.String";
        case ObjectKind::Array:
            return object.elementType.type == BinaryType::String ? "System.String[]"
                                                                 : "System.Array";
        case ObjectKind::Class:
            return object.classInfo->name;
    }
    return "System.Object";
}

class RecordReader {
public:
    // Keeps a reference, so the Document must outlive the reader; the callers below declare the
    // document first for this reason.
    explicit RecordReader(const Document& doc) : _doc(doc) {}

    const Object& RootAs(std::string_view shortName) const {
        const Object& root = _doc.Root();
        // The kind is tested first because classInfo is read only for class objects. Only the
        // short name is compared, so a record written under another namespace is still accepted.
        if (root.kind != ObjectKind::Class || ShortClassName(root.classInfo->name) != shortName) {
            throw InvalidCastException("Unable to cast object of type '" + TypeNameOf(root) +
                                       "' to type '" + FullRecordName(shortName) + "'.");
        }
        return root;
    }

    // A missing member and a null one both give nullopt, which stays distinct from an empty
    // string. A member that holds anything but a string object raises FormatException.
    std::optional<std::string> String(const Object& owner, std::string_view member) const {
        const Value* value = Document::Member(owner, member);
        if (value == nullptr || value->IsNull())
            return std::nullopt;
        const Object* object = _doc.Resolve(*value);
        if (object == nullptr || object->kind != ObjectKind::String)
            Bad(owner, member, "a string");
        return object->string;
    }

    // Returns the fallback when the member is missing or null, so a file without it keeps the
    // struct's default. Both stored forms end up in `value` and pass the same check below.
    std::int32_t Enum(const Object& owner, std::string_view member, std::int32_t fallback) const {
        const Value* value = Document::Member(owner, member);
        if (value == nullptr || value->IsNull())
            return fallback;
        // A boxed enumeration is a class with one member "value__"; other writers
        // may store the bare integer.
        if (const Object* boxed = _doc.Resolve(*value);
            boxed != nullptr && boxed->kind == ObjectKind::Class) {
            value = Document::Member(*boxed, "value__");
            if (value == nullptr)
                Bad(owner, member, "an enumeration value");
        }
        // Integers are held as 64 bits, so the range is checked before narrowing: 2 passes, while
        // 2147483648 is rejected rather than wrapped to a negative number.
        const auto* number = std::get_if<std::int64_t>(&value->primitive);
        if (value->kind != Value::Kind::Primitive || number == nullptr || *number < INT32_MIN ||
            *number > INT32_MAX) {
            Bad(owner, member, "an enumeration value");
        }
        return static_cast<std::int32_t>(*number);
    }

    // Accepts three shapes: an ObservableList around a list, a plain List, or a bare array. The
    // wrapper is peeled off first, so its inner object goes through the same array and List
    // branches. A missing or null member is an absent list, not an empty one.
    StoredStringList List(const Object& owner, std::string_view member) const {
        const Value* value = Document::Member(owner, member);
        if (value == nullptr || value->IsNull())
            return std::nullopt;
        const Object* object = _doc.Resolve(*value);
        if (object == nullptr)
            Bad(owner, member, "a list of strings");
        if (object->kind == ObjectKind::Class &&
            ShortClassName(object->classInfo->name) == "ObservableList") {
            const Value* inner = Document::Member(*object, "_list");
            // The wrapper itself exists here, so a null inner list reads as present but empty.
            if (inner == nullptr || inner->IsNull())
                return std::vector<std::optional<std::string>>{};
            object = _doc.Resolve(*inner);
            if (object == nullptr)
                Bad(owner, member, "a list of strings");
        }
        // A bare array has no separate size, so each slot counts, including null ones at the end.
        if (object->kind == ObjectKind::Array)
            return Strings(*object, object->values.size(), owner, member);
        if (object->kind == ObjectKind::Class &&
            ShortClassName(object->classInfo->name) == "List") {
            // `_size` says how many slots are in use; the backing array is usually longer. With
            // `_size` 3 and four slots, the fourth is spare capacity and must not turn into a null
            // entry.
            const Value* size = Document::Member(*object, "_size");
            const auto* count = size ? std::get_if<std::int64_t>(&size->primitive) : nullptr;
            if (count == nullptr || *count < 0)
                Bad(owner, member, "a list with a size");
            const Value* items = Document::Member(*object, "_items");
            const Object* array = items ? _doc.Resolve(*items) : nullptr;
            if (array == nullptr) {
                // A list without a backing array is accepted only when it claims no items.
                if (*count != 0)
                    Bad(owner, member, "a list with items");
                return std::vector<std::optional<std::string>>{};
            }
            // Strings indexes the array without a check of its own, so a size beyond the stored
            // slots has to be stopped here. The cast is harmless because negative counts were
            // rejected above.
            if (array->kind != ObjectKind::Array ||
                static_cast<std::uint64_t>(*count) > array->values.size()) {
                Bad(owner, member, "a list whose size fits its items");
            }
            return Strings(*array, static_cast<std::size_t>(*count), owner, member);
        }
        Bad(owner, member, "a list of strings");
    }

private:
    // Being noreturn lets callers use their pointers after a check without an else branch, and
    // lets List end in a call to it. The owner must be a class object, since its classInfo is read
    // for the message.
    [[noreturn]] static void Bad(const Object& owner, std::string_view member, const char* what) {
        throw FormatException("NRBF: member '" + std::string(member) + "' of " +
                              std::string(ShortClassName(owner.classInfo->name)) + " is not " +
                              what + " at offset " + std::to_string(owner.offset) + ".");
    }

    // Copies the first `count` slots, which must not exceed the array's length. Null slots become
    // empty optionals so that positions are preserved; a slot holding anything but a string fails
    // the whole read.
    std::vector<std::optional<std::string>> Strings(const Object& array, std::size_t count,
                                                    const Object& owner,
                                                    std::string_view member) const {
        std::vector<std::optional<std::string>> result;
        result.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            const Value& item = array.values[i];
            if (item.IsNull()) {
                result.emplace_back();
                continue;
            }
            const Object* text = _doc.Resolve(item);
            if (text == nullptr || text->kind != ObjectKind::String)
                Bad(owner, member, "a list of strings");
            result.emplace_back(text->string);
        }
        return result;
    }

    const Document& _doc;
};

// Member names must match those in WriteVornSetting exactly, since a misspelt one would read as
// absent without an error. The default already in `data` serves as the fallback for luaEncrypt.
VornSettingData ToVornSetting(const RecordReader& reader, const Object& root) {
    VornSettingData data;
    data.luaSearchPaths = reader.List(root, "_luaSearchPaths");
    data.luaEncrypt = reader.Enum(root, "luaEncrypt", data.luaEncrypt);
    data.luaConfigPath = reader.String(root, "_luaConfigPath");
    data.luaThriftPath = reader.String(root, "_luaThriftPath");
    data.allSearchPaths = reader.List(root, "_allSearchPaths");
    return data;
}

VFileSettingData ToVFileSetting(const RecordReader& reader, const Object& root) {
    VFileSettingData data;
    data.includeBuildPaths = reader.List(root, "m_listCustomIncludeBuildPath");
    data.excludeBuildPaths = reader.List(root, "m_listCustomExcludeBuildPath");
    return data;
}

// ---- writing ----

// Writes records in the order and with the object ids the platform's formatter
// uses: ids are handed out as objects are met, referenced objects follow in the
// order they were first referenced, and a class's metadata is written once and
// then named by id.
class RecordWriter {
public:
    RecordWriter() {
        // The root takes id 1 and the library id 2. The header names the root's id, so both are
        // drawn before anything is written.
        _rootId = NewId();
        _libraryId = NewId();
        _writer.WriteHeader(_rootId);
        _writer.WriteLibrary(_libraryId, SettingSerializer::RECORD_LIBRARY);
    }

    void WriteVornSetting(const VornSettingData& data) {
        _writer.WriteClassWithMembersAndTypes(_rootId, FullRecordName("VornSetting"),
                                              {"_luaSearchPaths", "luaEncrypt", "_luaConfigPath",
                                               "_luaThriftPath", "_allSearchPaths"},
                                              {ClassType(OBSERVABLE_LIST_CLASS),
                                               ClassType(LUA_ENCRYPT_CLASS),
                                               {BinaryType::String, {}, {}, 0},
                                               {BinaryType::String, {}, {}, 0},
                                               {BinaryType::SystemClass, {}, LIST_CLASS, 0}},
                                              false, _libraryId);
        // Values carry no names in the stream, so these calls must follow the order of the member
        // names above. With every member present the ids run: search paths 3, enumeration -4, the
        // two strings 5 and 6, all search paths 7. An absent member uses no id and shifts the
        // later ones down.
        ObservableListValue(data.luaSearchPaths);
        // An enumeration is a value type: written inline, under a negative id.
        _writer.WriteClassWithMembersAndTypes(
            -NewId(), LUA_ENCRYPT_CLASS, {"value__"},
            {{BinaryType::Primitive, PrimitiveType::Int32, {}, 0}}, false, _libraryId);
        _writer.WritePrimitive(PrimitiveType::Int32, std::int64_t{data.luaEncrypt});
        StringValue(data.luaConfigPath);
        StringValue(data.luaThriftPath);
        ListValue(data.allSearchPaths);
        Finish();
    }

    // With both lists present the wrappers get ids 3 and 4, the lists inside them 5 and 6, and the
    // backing arrays 7 and 8, because each level is queued behind the one before it.
    void WriteVFileSetting(const VFileSettingData& data) {
        _writer.WriteClassWithMembersAndTypes(
            _rootId, FullRecordName("VFileSetting"),
            {"m_listCustomIncludeBuildPath", "m_listCustomExcludeBuildPath"},
            {ClassType(OBSERVABLE_LIST_CLASS), ClassType(OBSERVABLE_LIST_CLASS)}, false,
            _libraryId);
        ObservableListValue(data.includeBuildPaths);
        ObservableListValue(data.excludeBuildPaths);
        Finish();
    }

    // Call it after one of the Write methods has returned; until then queued lists and the end
    // marker are still missing from the buffer.
    std::vector<std::uint8_t> TakeBytes() { return _writer.TakeBytes(); }

private:
    using Items = std::vector<std::optional<std::string>>;

    // Ids start at 1, which leaves 0 free to mean "not written yet" in the metadata fields.
    std::int32_t NewId() { return _nextId++; }

    MemberTypeInfo ClassType(const std::string& name) const {
        return {BinaryType::Class, PrimitiveType::None, name, _libraryId};
    }

    // Strings are written in place, unlike lists, and equal strings are not shared: each one gets
    // an id of its own.
    void StringValue(const std::optional<std::string>& value) {
        if (value) {
            _writer.WriteObjectString(NewId(), *value);
        } else {
            _writer.WriteObjectNull();
        }
    }

    // Writes only a reference now and queues the object itself. The queued job refers to the
    // caller's items instead of copying them, which holds because Finish drains the queue before
    // the public Write method returns.
    void ObservableListValue(const StoredStringList& list) {
        if (!list)
            return _writer.WriteObjectNull();
        std::int32_t id = NewId();
        _writer.WriteMemberReference(id);
        _pending.push_back([this, id, &items = *list] { WriteObservableList(id, items); });
    }

    void ListValue(const StoredStringList& list) {
        if (!list)
            return _writer.WriteObjectNull();
        std::int32_t id = NewId();
        _writer.WriteMemberReference(id);
        _pending.push_back([this, id, &items = *list] { WriteList(id, items); });
    }

    void WriteObservableList(std::int32_t id, const Items& items) {
        // The first wrapper written describes the class in full, and its id is remembered. In a
        // VFileSetting with both lists, object 3 carries the metadata and object 4 just points
        // back to 3.
        if (_observableListMetadata == 0) {
            _observableListMetadata = id;
            const std::string action1 = "System.Action`1[[" + STRING_TYPE + "]]";
            _writer.WriteClassWithMembersAndTypes(
                id, OBSERVABLE_LIST_CLASS,
                {"_list", "onChanged", "onCleared", "onAdded", "onRemoved", "onReplaced"},
                {{BinaryType::SystemClass, {}, LIST_CLASS, 0},
                 {BinaryType::SystemClass, {}, "System.Action", 0},
                 {BinaryType::SystemClass, {}, "System.Action", 0},
                 {BinaryType::SystemClass, {}, action1, 0},
                 {BinaryType::SystemClass, {}, action1, 0},
                 {BinaryType::SystemClass,
                  {},
                  "System.Action`2[[" + INT32_TYPE + "],[" + STRING_TYPE + "]]",
                  0}},
                false, _libraryId);
        } else {
            _writer.WriteClassWithId(id, _observableListMetadata);
        }
        std::int32_t listId = NewId();
        _writer.WriteMemberReference(listId);
        _pending.push_back([this, listId, &items] { WriteList(listId, items); });
        // Observers are the running program's; a stored record has none.
        for (int i = 0; i < 5; ++i)
            _writer.WriteObjectNull();
    }

    // Shared by plain lists and the ones inside wrappers, so whichever leaves the queue first
    // carries the class metadata. In a VornSetting with both lists that is the plain one, which
    // was queued before the wrapper had run.
    void WriteList(std::int32_t id, const Items& items) {
        if (_listMetadata == 0) {
            _listMetadata = id;
            _writer.WriteClassWithMembersAndTypes(
                id, LIST_CLASS, {"_items", "_size", "_version"},
                {{BinaryType::StringArray, {}, {}, 0},
                 {BinaryType::Primitive, PrimitiveType::Int32, {}, 0},
                 {BinaryType::Primitive, PrimitiveType::Int32, {}, 0}},
                true, 0);
        } else {
            _writer.WriteClassWithId(id, _listMetadata);
        }
        std::int32_t arrayId = NewId();
        _writer.WriteMemberReference(arrayId);
        auto size = static_cast<std::int64_t>(items.size());
        _writer.WritePrimitive(PrimitiveType::Int32, size);
        _writer.WritePrimitive(PrimitiveType::Int32, size);  // _version: one change per item added
        _pending.push_back([this, arrayId, &items] { WriteStringArray(arrayId, items); });
    }

    // The list's backing array at the capacity the platform's list grows to.
    void WriteStringArray(std::int32_t id, const Items& items) {
        // Capacity starts at 4 and doubles until the items fit: 3 items give 4 slots, 5 give 8. An
        // empty list gets no slots at all.
        std::int32_t capacity = items.empty() ? 0 : 4;
        while (capacity < static_cast<std::int32_t>(items.size()))
            capacity *= 2;
        _writer.WriteArraySingleString(id, capacity);
        // Consecutive nulls are counted and written as one run just before the next string, or
        // together with the spare slots at the end.
        std::int32_t nulls = 0;
        for (const auto& item : items) {
            if (!item) {
                ++nulls;
                continue;
            }
            _writer.WriteNullSlots(nulls);
            nulls = 0;
            _writer.WriteObjectString(NewId(), *item);
        }
        // Trailing nulls and unused capacity merge into one run. For {"a", null} the capacity is
        // 4, so this is 1 + 4 - 2 = 3 slots, which with "a" fills the array exactly.
        _writer.WriteNullSlots(nulls + capacity - static_cast<std::int32_t>(items.size()));
    }

    void Finish() {
        // First in, first out gives the order of first reference. Each job is taken off the queue
        // before it runs because it may append more: a wrapper queues its list, and a list queues
        // its array. The end marker may follow only once nothing is left.
        while (!_pending.empty()) {
            auto next = std::move(_pending.front());
            _pending.pop_front();
            next();
        }
        _writer.WriteMessageEnd();
    }

    NrbfWriter _writer;
    std::int32_t _nextId = 1;
    std::int32_t _rootId = 0;
    std::int32_t _libraryId = 0;
    std::int32_t _observableListMetadata = 0;
    std::int32_t _listMetadata = 0;
    std::deque<std::function<void()>> _pending;
};

}  // namespace

// The root's class name picks the record. The result holds copies of the strings, so it stays
// valid after the local document is gone.
SettingData SettingSerializer::Read(std::span<const std::uint8_t> bytes) {
    Document doc = NrbfReader::Read(bytes);
    RecordReader reader(doc);
    const Object& root = doc.Root();
    if (root.kind == ObjectKind::Class) {
        std::string_view name = ShortClassName(root.classInfo->name);
        if (name == "VornSetting")
            return ToVornSetting(reader, root);
        if (name == "VFileSetting")
            return ToVFileSetting(reader, root);
    }
    // Reached for a root that is a string or array as well as for an unknown class.
    throw InvalidCastException("Unable to cast object of type '" + TypeNameOf(root) +
                               "' to type '" + FullRecordName("ISetting") + "'.");
}

// A root of the other record type is refused by RootAs before any member is read.
VornSettingData SettingSerializer::ReadVornSetting(std::span<const std::uint8_t> bytes) {
    Document doc = NrbfReader::Read(bytes);
    RecordReader reader(doc);
    return ToVornSetting(reader, reader.RootAs("VornSetting"));
}

VFileSettingData SettingSerializer::ReadVFileSetting(std::span<const std::uint8_t> bytes) {
    Document doc = NrbfReader::Read(bytes);
    RecordReader reader(doc);
    return ToVFileSetting(reader, reader.RootAs("VFileSetting"));
}

// Takes a new writer per call, since ids, remembered metadata and the header belong to a single
// stream.
std::vector<std::uint8_t> SettingSerializer::Write(const VornSettingData& data) {
    RecordWriter writer;
    writer.WriteVornSetting(data);
    return writer.TakeBytes();
}

std::vector<std::uint8_t> SettingSerializer::Write(const VFileSettingData& data) {
    RecordWriter writer;
    writer.WriteVFileSetting(data);
    return writer.TakeBytes();
}

std::vector<std::uint8_t> SettingSerializer::Write(const SettingData& data) {
    // `record` has the concrete struct type inside the lambda, so the call picks one of the two
    // overloads above and does not recurse.
    return std::visit([](const auto& record) { return Write(record); }, data);
}

std::string_view SettingSerializer::RecordName(const SettingData& data) {
    return std::holds_alternative<VornSettingData>(data) ? "VornSetting" : "VFileSetting";
}

}  // namespace Vorn::Core
