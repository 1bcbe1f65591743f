#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "settings/nrbf/NrbfDocument.h"

// Writes MS-NRBF records one by one into a byte buffer. It checks nothing about
// the graph: the caller writes records in an order a reader of the platform
// accepts (see SettingSerializer). Any thread; one writer per stream.
namespace Vorn::Core::Nrbf {

class NrbfWriter {
public:
    void WriteHeader(std::int32_t rootId);
    void WriteLibrary(std::int32_t libraryId, std::string_view name);
    // A class record with member types; `libraryId` is ignored for system classes.
    void WriteClassWithMembersAndTypes(std::int32_t objectId, std::string_view className,
                                       const std::vector<std::string>& memberNames,
                                       const std::vector<MemberTypeInfo>& memberTypes, bool system,
                                       std::int32_t libraryId);
    // A class record without member types (every value is then a record).
    void WriteClassWithMembers(std::int32_t objectId, std::string_view className,
                               const std::vector<std::string>& memberNames, bool system,
                               std::int32_t libraryId);
    void WriteClassWithId(std::int32_t objectId, std::int32_t metadataId);
    void WriteObjectString(std::int32_t objectId, std::string_view value);
    void WriteMemberReference(std::int32_t idRef);
    void WriteObjectNull();
    // Writes `count` null array slots in the shortest form.
    void WriteNullSlots(std::int32_t count);
    void WriteArraySingleString(std::int32_t objectId, std::int32_t length);
    void WriteArraySingleObject(std::int32_t objectId, std::int32_t length);
    void WriteArraySinglePrimitive(std::int32_t objectId, std::int32_t length, PrimitiveType type);
    void WriteMemberPrimitiveTyped(PrimitiveType type, const PrimitiveData& value);
    void WriteMessageEnd();

    // Raw values: untyped primitives of typed members, and building blocks for
    // tests that need records the methods above do not make.
    void WritePrimitive(PrimitiveType type, const PrimitiveData& value);
    void WriteByte(std::uint8_t value);
    void WriteInt32(std::int32_t value);
    void WriteString(std::string_view value);

    const std::vector<std::uint8_t>& Bytes() const { return _bytes; }
    std::vector<std::uint8_t> TakeBytes() { return std::move(_bytes); }

private:
    void WriteRecordType(RecordType type) { WriteByte(static_cast<std::uint8_t>(type)); }
    void WriteClassInfo(std::int32_t objectId, std::string_view className,
                        const std::vector<std::string>& memberNames);
    template <class T>
    void WriteFixed(T value);

    std::vector<std::uint8_t> _bytes;
};

}  // namespace Vorn::Core::Nrbf
