/*
 * Lookups over a decoded object graph. Objects sit in a map keyed by id and values hold ids
 * instead of pointers, so moving through the graph means Root, then Member for a field, then
 * Resolve to reach the object behind it. A missing root throws, while the other lookups answer
 * null.
 */
#include "settings/nrbf/NrbfDocument.h"

#include "base/Exceptions.h"

namespace Vorn::Core::Nrbf {

const char* RecordTypeName(RecordType type) {
    switch (type) {
        case RecordType::SerializedStreamHeader:
            return "SerializedStreamHeader";
        case RecordType::ClassWithId:
            return "ClassWithId";
        case RecordType::SystemClassWithMembers:
            return "SystemClassWithMembers";
        case RecordType::ClassWithMembers:
            return "ClassWithMembers";
        case RecordType::SystemClassWithMembersAndTypes:
            return "SystemClassWithMembersAndTypes";
        case RecordType::ClassWithMembersAndTypes:
            return "ClassWithMembersAndTypes";
        case RecordType::BinaryObjectString:
            return "BinaryObjectString";
        case RecordType::BinaryArray:
            return "BinaryArray";
        case RecordType::MemberPrimitiveTyped:
            return "MemberPrimitiveTyped";
        case RecordType::MemberReference:
            return "MemberReference";
        case RecordType::ObjectNull:
            return "ObjectNull";
        case RecordType::MessageEnd:
            return "MessageEnd";
        case RecordType::BinaryLibrary:
            return "BinaryLibrary";
        case RecordType::ObjectNullMultiple256:
            return "ObjectNullMultiple256";
        case RecordType::ObjectNullMultiple:
            return "ObjectNullMultiple";
        case RecordType::ArraySinglePrimitive:
            return "ArraySinglePrimitive";
        case RecordType::ArraySingleObject:
            return "ArraySingleObject";
        case RecordType::ArraySingleString:
            return "ArraySingleString";
        case RecordType::MethodCall:
            return "MethodCall";
        case RecordType::MethodReturn:
            return "MethodReturn";
    }
    // Reached only for a number outside the enum, which a cast from a raw byte can produce.
    return "Unknown";
}

const Object& Document::Root() const {
    const Object* root = Find(rootId);
    if (root == nullptr)
        throw InvalidOperationException("The document has no root object.");
    // The reference points into the objects map, so it lasts only as long as the document and that
    // entry do.
    return *root;
}

const Object* Document::Find(std::int32_t id) const {
    auto it = objects.find(id);
    return it == objects.end() ? nullptr : &it->second;
}

const Object* Document::Resolve(const Value& value) const {
    return value.kind == Value::Kind::Reference ? Find(value.reference) : nullptr;
}

// Null means that no such member was found. A member that is present but holds null gives a
// pointer to a Value whose IsNull is true, so callers need both tests.
const Value* Document::Member(const Object& object, std::string_view name) {
    if (object.kind != ObjectKind::Class || !object.classInfo)
        return nullptr;
    const auto& names = object.classInfo->memberNames;
    // Names and values are matched by index. The second bound covers an object whose values have
    // not been filled in. If a name occurs twice, the first one wins.
    for (std::size_t i = 0; i < names.size() && i < object.values.size(); ++i) {
        if (names[i] == name)
            return &object.values[i];
    }
    return nullptr;
}

std::string_view ShortClassName(std::string_view fullName) {
    // Generic arguments hold dotted names of their own, so cut them off first.
    std::size_t end = fullName.find_first_of("`[");
    // Without a generic or array suffix end is npos and the whole name stays. "System.Int32[]" is
    // cut to "System.Int32" and then gives "Int32". The result is a view into the caller's text.
    std::string_view name = fullName.substr(0, end);
    std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? name : name.substr(dot + 1);
}

}  // namespace Vorn::Core::Nrbf
