#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

// The object graph of one MS-NRBF stream, as the reader leaves it and the setting
// records read it. Any thread; a document is plain data once read.
namespace Vorn::Core::Nrbf {

enum class RecordType : std::uint8_t {
    SerializedStreamHeader = 0,
    ClassWithId = 1,
    SystemClassWithMembers = 2,
    ClassWithMembers = 3,
    SystemClassWithMembersAndTypes = 4,
    ClassWithMembersAndTypes = 5,
    BinaryObjectString = 6,
    BinaryArray = 7,
    MemberPrimitiveTyped = 8,
    MemberReference = 9,
    ObjectNull = 10,
    MessageEnd = 11,
    BinaryLibrary = 12,
    ObjectNullMultiple256 = 13,
    ObjectNullMultiple = 14,
    ArraySinglePrimitive = 15,
    ArraySingleObject = 16,
    ArraySingleString = 17,
    MethodCall = 21,
    MethodReturn = 22,
};

enum class BinaryType : std::uint8_t {
    Primitive = 0,
    String = 1,
    Object = 2,
    SystemClass = 3,
    Class = 4,
    ObjectArray = 5,
    StringArray = 6,
    PrimitiveArray = 7,
};

enum class PrimitiveType : std::uint8_t {
    None = 0,
    Boolean = 1,
    Byte = 2,
    Char = 3,
    Decimal = 5,
    Double = 6,
    Int16 = 7,
    Int32 = 8,
    Int64 = 9,
    SByte = 10,
    Single = 11,
    TimeSpan = 12,
    DateTime = 13,
    UInt16 = 14,
    UInt32 = 15,
    UInt64 = 16,
    Null = 17,
    String = 18,
};

enum class BinaryArrayType : std::uint8_t {
    Single = 0,
    Jagged = 1,
    Rectangular = 2,
    SingleOffset = 3,
    JaggedOffset = 4,
    RectangularOffset = 5,
};

const char* RecordTypeName(RecordType type);

// The declared type of a class member or of an array's elements.
struct MemberTypeInfo {
    BinaryType type = BinaryType::Object;
    PrimitiveType primitive = PrimitiveType::None;  // Primitive and PrimitiveArray
    std::string className;                          // SystemClass and Class
    std::int32_t libraryId = 0;                     // Class
};

// Metadata of a class record, shared by every ClassWithId that refers to it.
struct ClassInfo {
    std::string name;
    std::vector<std::string> memberNames;
    std::vector<MemberTypeInfo> memberTypes;  // empty when the record had none
    bool system = false;
    std::int32_t libraryId = 0;
    std::string libraryName;  // empty for system classes
};

// A primitive payload: integers widened, Single widened to double, Char and
// Decimal kept as their text, TimeSpan and DateTime as their raw 64-bit value.
using PrimitiveData = std::variant<bool, std::int64_t, std::uint64_t, double, std::string>;

struct Value {
    enum class Kind : std::uint8_t { Null, Primitive, Reference };

    Kind kind = Kind::Null;
    PrimitiveType primitiveType = PrimitiveType::None;
    PrimitiveData primitive;
    std::int32_t reference = 0;  // object id, for Reference

    static Value Null() { return {}; }
    static Value Ref(std::int32_t id) {
        Value v;
        v.kind = Kind::Reference;
        v.reference = id;
        return v;
    }
    static Value Prim(PrimitiveType type, PrimitiveData data) {
        Value v;
        v.kind = Kind::Primitive;
        v.primitiveType = type;
        v.primitive = std::move(data);
        return v;
    }
    bool IsNull() const { return kind == Kind::Null; }
};

enum class ObjectKind : std::uint8_t { String, Class, Array };

struct Object {
    std::int32_t id = 0;
    std::size_t offset = 0;  // where its record starts in the stream
    ObjectKind kind = ObjectKind::Class;
    RecordType record = RecordType::ClassWithMembersAndTypes;
    std::string string;                          // String
    std::shared_ptr<const ClassInfo> classInfo;  // Class
    std::vector<Value> values;                   // Class members or array elements
    MemberTypeInfo elementType;                  // Array
    std::vector<std::int32_t> lengths;           // Array (one per rank)
};

class Document {
public:
    std::int32_t rootId = 0;
    std::unordered_map<std::int32_t, Object> objects;

    const Object& Root() const;
    const Object* Find(std::int32_t id) const;
    // The object a value refers to, or null for a null or primitive value.
    const Object* Resolve(const Value& value) const;
    // A class object's member by name, or null when the class has no such member.
    static const Value* Member(const Object& object, std::string_view name);
};

// The class name without namespace and generic arguments:
// "Vorn.Core.ObservableList`1[[System.String, ...]]" -> "ObservableList".
std::string_view ShortClassName(std::string_view fullName);

}  // namespace Vorn::Core::Nrbf
