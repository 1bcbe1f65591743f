/*
 * Appends NRBF records to one byte buffer, each as a record type byte followed by its fields. The
 * class and array methods write only the head of a record; the caller must then write the member
 * values or elements, as records of their own or, where the type is already declared primitive, as
 * raw values through WritePrimitive. A stream starts with WriteHeader and finishes with
 * WriteMessageEnd. Written bytes are not revisited, so ids and counts must be known before the
 * call.
 */
#include "settings/nrbf/NrbfWriter.h"

#include <cstring>

#include "base/Exceptions.h"

namespace Vorn::Core::Nrbf {

template <class T>
void NrbfWriter::WriteFixed(T value) {
    // The type of the argument decides how many bytes go out, which is why callers cast first. An
    // int32 of 258 becomes 02 01 00 00.
    std::uint8_t raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));  // little-endian host, little-endian format
    _bytes.insert(_bytes.end(), raw, raw + sizeof(T));
}

void NrbfWriter::WriteByte(std::uint8_t value) {
    _bytes.push_back(value);
}

void NrbfWriter::WriteInt32(std::int32_t value) {
    WriteFixed(value);
}

void NrbfWriter::WriteString(std::string_view value) {
    // The prefix counts bytes, not characters, in groups of seven bits, lowest first; the high bit
    // says that another group follows. A length of 300 gives 44 with the high bit set (AC), then
    // 300 >> 7 = 2 (02). The loop tests at its end so that an empty string still writes its single
    // zero byte.
    auto length = static_cast<std::uint32_t>(value.size());
    do {
        std::uint8_t byte = length & 0x7F;
        length >>= 7;
        if (length != 0)
            byte |= 0x80;
        WriteByte(byte);
    } while (length != 0);
    _bytes.insert(_bytes.end(), value.begin(), value.end());
}

void NrbfWriter::WriteHeader(std::int32_t rootId) {
    WriteRecordType(RecordType::SerializedStreamHeader);
    WriteInt32(rootId);
    WriteInt32(-1);  // header id, as the platform's formatter writes it
    // Major and minor version of the format, 1.0.
    WriteInt32(1);
    WriteInt32(0);
}

void NrbfWriter::WriteLibrary(std::int32_t libraryId, std::string_view name) {
    WriteRecordType(RecordType::BinaryLibrary);
    WriteInt32(libraryId);
    WriteString(name);
}

void NrbfWriter::WriteClassInfo(std::int32_t objectId, std::string_view className,
                                const std::vector<std::string>& memberNames) {
    WriteInt32(objectId);
    WriteString(className);
    WriteInt32(static_cast<std::int32_t>(memberNames.size()));
    for (const auto& name : memberNames)
        WriteString(name);
}

void NrbfWriter::WriteClassWithMembersAndTypes(std::int32_t objectId, std::string_view className,
                                               const std::vector<std::string>& memberNames,
                                               const std::vector<MemberTypeInfo>& memberTypes,
                                               bool system, std::int32_t libraryId) {
    // Checked before the first byte goes out, so a mismatch leaves the buffer as it was.
    if (memberNames.size() != memberTypes.size()) {
        throw ArgumentException("Every member needs a type.", "memberTypes");
    }
    WriteRecordType(system ? RecordType::SystemClassWithMembersAndTypes
                           : RecordType::ClassWithMembersAndTypes);
    WriteClassInfo(objectId, className, memberNames);
    // The format wants the type bytes of all members first and their extra details afterwards, in
    // the same order, hence two loops. For a primitive, a string and a class member that is three
    // type bytes, then the primitive's type byte, nothing for the string, then the class name and
    // its library id.
    for (const auto& info : memberTypes)
        WriteByte(static_cast<std::uint8_t>(info.type));
    for (const auto& info : memberTypes) {
        switch (info.type) {
            case BinaryType::Primitive:
            case BinaryType::PrimitiveArray:
                WriteByte(static_cast<std::uint8_t>(info.primitive));
                break;
            case BinaryType::SystemClass:
                WriteString(info.className);
                break;
            case BinaryType::Class:
                WriteString(info.className);
                WriteInt32(info.libraryId);
                break;
            default:
                break;
        }
    }
    // A reader knows from the record type whether a library id follows; writing one for a system
    // class would shift everything after it.
    if (!system)
        WriteInt32(libraryId);
}

void NrbfWriter::WriteClassWithMembers(std::int32_t objectId, std::string_view className,
                                       const std::vector<std::string>& memberNames, bool system,
                                       std::int32_t libraryId) {
    WriteRecordType(system ? RecordType::SystemClassWithMembers : RecordType::ClassWithMembers);
    WriteClassInfo(objectId, className, memberNames);
    if (!system)
        WriteInt32(libraryId);
}

// Reuses the member names and types of an earlier class record, whose object id is `metadataId`.
// Only the values follow, in that record's member order.
void NrbfWriter::WriteClassWithId(std::int32_t objectId, std::int32_t metadataId) {
    WriteRecordType(RecordType::ClassWithId);
    WriteInt32(objectId);
    WriteInt32(metadataId);
}

void NrbfWriter::WriteObjectString(std::int32_t objectId, std::string_view value) {
    WriteRecordType(RecordType::BinaryObjectString);
    WriteInt32(objectId);
    WriteString(value);
}

void NrbfWriter::WriteMemberReference(std::int32_t idRef) {
    WriteRecordType(RecordType::MemberReference);
    WriteInt32(idRef);
}

void NrbfWriter::WriteObjectNull() {
    WriteRecordType(RecordType::ObjectNull);
}

void NrbfWriter::WriteNullSlots(std::int32_t count) {
    // Zero slots must leave no trace, because a reader counts each null record against the array's
    // length.
    if (count <= 0)
        return;
    if (count == 1) {
        WriteObjectNull();
    } else if (count < 256) {
        // The count has to fit one byte here. A run of 255 takes two bytes; 256 needs the
        // five-byte form below.
        WriteRecordType(RecordType::ObjectNullMultiple256);
        WriteByte(static_cast<std::uint8_t>(count));
    } else {
        WriteRecordType(RecordType::ObjectNullMultiple);
        WriteInt32(count);
    }
}

void NrbfWriter::WriteArraySingleString(std::int32_t objectId, std::int32_t length) {
    WriteRecordType(RecordType::ArraySingleString);
    WriteInt32(objectId);
    WriteInt32(length);
}

// Each element follows as a record, and a run of nulls from WriteNullSlots fills as many slots as
// it counts.
void NrbfWriter::WriteArraySingleObject(std::int32_t objectId, std::int32_t length) {
    WriteRecordType(RecordType::ArraySingleObject);
    WriteInt32(objectId);
    WriteInt32(length);
}

void NrbfWriter::WriteArraySinglePrimitive(std::int32_t objectId, std::int32_t length,
                                           PrimitiveType type) {
    WriteRecordType(RecordType::ArraySinglePrimitive);
    WriteInt32(objectId);
    WriteInt32(length);
    // Stated once for the whole array, so the elements follow as bare values without record types.
    WriteByte(static_cast<std::uint8_t>(type));
}

void NrbfWriter::WriteMemberPrimitiveTyped(PrimitiveType type, const PrimitiveData& value) {
    WriteRecordType(RecordType::MemberPrimitiveTyped);
    WriteByte(static_cast<std::uint8_t>(type));
    WritePrimitive(type, value);
}

void NrbfWriter::WritePrimitive(PrimitiveType type, const PrimitiveData& value) {
    // Brings any whole number or bool to one 64-bit form, which the cases below cut to their
    // width. An unsigned value above the signed range keeps its bits: the largest uint64 passes
    // through as -1 and is cast back for UInt64.
    auto asSigned = [&] {
        if (auto* v = std::get_if<std::int64_t>(&value))
            return *v;
        if (auto* v = std::get_if<std::uint64_t>(&value))
            return static_cast<std::int64_t>(*v);
        if (auto* v = std::get_if<bool>(&value))
            return std::int64_t{*v};
        throw ArgumentException("The value does not fit the primitive type.", "value");
    };
    switch (type) {
        case PrimitiveType::Boolean:
            WriteByte(asSigned() != 0 ? 1 : 0);
            break;
        case PrimitiveType::Byte:
            // The cast keeps only the low bits, so 300 would go out as 44; the caller keeps values
            // in range.
            WriteFixed(static_cast<std::uint8_t>(asSigned()));
            break;
        case PrimitiveType::SByte:
            WriteFixed(static_cast<std::int8_t>(asSigned()));
            break;
        case PrimitiveType::Int16:
            WriteFixed(static_cast<std::int16_t>(asSigned()));
            break;
        case PrimitiveType::UInt16:
            WriteFixed(static_cast<std::uint16_t>(asSigned()));
            break;
        case PrimitiveType::Int32:
            WriteFixed(static_cast<std::int32_t>(asSigned()));
            break;
        case PrimitiveType::UInt32:
            WriteFixed(static_cast<std::uint32_t>(asSigned()));
            break;
        case PrimitiveType::Int64:
        case PrimitiveType::TimeSpan:
        case PrimitiveType::DateTime:
            WriteFixed(asSigned());
            break;
        case PrimitiveType::UInt64:
            WriteFixed(static_cast<std::uint64_t>(asSigned()));
            break;
        case PrimitiveType::Single:
            // Needs the variant to hold a double; whole numbers are not converted here, and
            // std::get throws std::bad_variant_access for them.
            WriteFixed(static_cast<float>(std::get<double>(value)));
            break;
        case PrimitiveType::Double:
            WriteFixed(std::get<double>(value));
            break;
        case PrimitiveType::Char: {
            const auto& text = std::get<std::string>(value);
            // A char has no length prefix: a reader finds its end from the encoding, so the text
            // must hold exactly one character.
            _bytes.insert(_bytes.end(), text.begin(), text.end());
            break;
        }
        case PrimitiveType::Decimal:
            // The format stores a decimal as its length-prefixed text, unlike the other numbers.
            WriteString(std::get<std::string>(value));
            break;
        default:
            throw ArgumentException("The primitive type cannot be written as a value.", "type");
    }
}

void NrbfWriter::WriteMessageEnd() {
    WriteRecordType(RecordType::MessageEnd);
}

}  // namespace Vorn::Core::Nrbf
