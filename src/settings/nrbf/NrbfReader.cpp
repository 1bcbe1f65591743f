/*
 * Turns the bytes of one stream into a Document in a single forward pass. Run checks the header,
 * then loops over the top-level records until MessageEnd; ReadObjectRecord handles those that
 * define objects and recurses through ReadMembers and ReadArrayBody into ReadValueRecord for
 * nested ones. They share one read position, so fields must be read in exactly the order the
 * stream holds them. Libraries and class layouts must come before the records that name them,
 * while object references may point forward and are checked after the last record. The first fault
 * throws, so no partial document is returned.
 */
#include "settings/nrbf/NrbfReader.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>

#include "base/Exceptions.h"
#include "base/Utf8.h"

namespace Vorn::Core::Nrbf {

namespace {

// Rank of a multi-dimensional array; the platform allows 32.
constexpr std::int32_t MAX_RANK = 32;

// Holds the state of one decoding pass and is good for a single Run, which moves the document out.
// The bytes and the limits are borrowed and must outlive the parser; text is copied into the
// document.
class Parser {
public:
    Parser(std::span<const std::uint8_t> bytes, const ReaderLimits& limits)
        : _bytes(bytes), _limits(limits) {}

    Document Run() {
        std::size_t start = _pos;
        // The empty test comes first because _bytes[0] may not be read without a byte there. Both
        // faults are then told apart for the message.
        if (Remaining() == 0 ||
            _bytes[0] != static_cast<std::uint8_t>(RecordType::SerializedStreamHeader)) {
            if (Remaining() == 0)
                Fail("unexpected end of data", start);
            Fail("the stream does not start with a serialization header", start);
        }
        ++_pos;
        _doc.rootId = ReadInt32();
        ReadInt32();  // header id: only remoting streams give it a meaning
        // Kept so that a version fault points at the major number, not at the position after both
        // fields.
        std::size_t versionAt = _pos;
        std::int32_t major = ReadInt32();
        std::int32_t minor = ReadInt32();
        if (major != 1 || minor != 0) {
            Fail(
                "unsupported format version " + std::to_string(major) + "." + std::to_string(minor),
                versionAt);
        }
        // MessageEnd is the only way out of this loop other than a fault: a stream that stops
        // without it fails in ReadRecordType for lack of a byte.
        while (true) {
            std::size_t at = _pos;
            RecordType type = ReadRecordType();
            if (type == RecordType::MessageEnd)
                break;
            if (type == RecordType::BinaryLibrary) {
                ReadLibrary(at);
                continue;
            }
            // References, nulls and typed primitives only make sense as the content of a slot, and
            // at top level there is no slot to receive them.
            if (!DefinesObject(type)) {
                Fail(std::string("record ") + RecordTypeName(type) + " is not allowed at top level",
                     at);
            }
            // Top-level records have depth 0; ReadValueRecord adds one for each level below.
            ReadObjectRecord(type, at, 0);
        }
        // This has to wait until all records are read, since a member may refer to an object
        // defined later. The list is in stream order, so the fault names the earliest unresolved
        // reference.
        for (const auto& [id, at] : _references) {
            if (_doc.objects.find(id) == _doc.objects.end()) {
                Fail("reference to undefined object id " + std::to_string(id), at);
            }
        }
        if (_doc.objects.find(_doc.rootId) == _doc.objects.end()) {
            // Offset 1 is where the root id is stored, right after the header's one-byte record
            // type.
            Fail("root object id " + std::to_string(_doc.rootId) + " is not defined", 1);
        }
        // A returned member is not moved implicitly, so without std::move the whole graph would be
        // copied.
        return std::move(_doc);
    }

private:
    // Being noreturn, this lets callers go on as if the tested condition held, and lets switch
    // branches end in a Fail without a return.
    [[noreturn]] void Fail(const std::string& reason, std::size_t at) const {
        throw FormatException("NRBF: " + reason + " at offset " + std::to_string(at) + ".");
    }

    // Relies on _pos never passing the end; otherwise the unsigned subtraction would wrap to a
    // huge number. Reads keep this true by calling Need before they advance.
    std::size_t Remaining() const { return _bytes.size() - _pos; }

    // Compares with the bytes left instead of adding count to _pos, as that sum could overflow.
    // The caller passes the offset to report, often the start of the field and not the current
    // position.
    void Need(std::size_t count, std::size_t at) const {
        if (count > Remaining())
            Fail("unexpected end of data", at);
    }

    std::uint8_t ReadByte() {
        Need(1, _pos);
        return _bytes[_pos++];
    }

    template <class T>
    T ReadFixed() {
        Need(sizeof(T), _pos);
        T value;
        // Copied bytewise because a field can start at any offset and need not be aligned for T.
        std::memcpy(&value, _bytes.data() + _pos,
                    sizeof(T));  // the format is little-endian, like the host
        _pos += sizeof(T);
        return value;
    }

    std::int32_t ReadInt32() { return ReadFixed<std::int32_t>(); }

    // Reads a length prefix of seven bits per byte, lowest group first, where the high bit says
    // that another byte follows, and then that many bytes of UTF-8. The bytes AC 02 give 0x2C + (2
    // << 7) = 44 + 256 = 300.
    std::string ReadString() {
        std::size_t at = _pos;
        std::uint32_t length = 0;
        for (int shift = 0;; shift += 7) {
            // Five bytes, with shifts 0, 7, 14, 21 and 28, are enough for 32 bits. A sixth would
            // shift past the width of length, which is undefined.
            if (shift > 28)
                Fail("invalid string length prefix", at);
            std::uint8_t byte = ReadByte();
            length |= static_cast<std::uint32_t>(byte & 0x7F) << shift;
            if ((byte & 0x80) == 0)
                break;
        }
        if (length > 0x7FFFFFFFu)
            Fail("invalid string length prefix", at);
        // Must precede the copy: the prefix can claim up to 2 GB, and the string would otherwise
        // be built from bytes beyond the end.
        Need(length, at);
        std::string text(reinterpret_cast<const char*>(_bytes.data() + _pos), length);
        if (!Utf8::IsValid(text))
            Fail("invalid UTF-8 in string", at);
        _pos += length;
        return text;
    }

    RecordType ReadRecordType() {
        std::size_t at = _pos;
        std::uint8_t raw = ReadByte();
        // Rejects the numbers without an enumerator, 18 to 20 and 23 upwards, so the cast below
        // gives a named value.
        if (raw > 17 && raw != 21 && raw != 22)
            Fail("unknown record type " + std::to_string(raw), at);
        RecordType type = static_cast<RecordType>(raw);
        if (type == RecordType::MethodCall || type == RecordType::MethodReturn) {
            Fail(std::string("unsupported record type ") + RecordTypeName(type), at);
        }
        // Run consumes the real header without calling this method, so a header seen here is an
        // additional one.
        if (type == RecordType::SerializedStreamHeader)
            Fail("a second serialization header", at);
        return type;
    }

    // True for the records that ReadObjectRecord can decode. The two switches must be kept in step
    // when a record type is added.
    static bool DefinesObject(RecordType type) {
        switch (type) {
            case RecordType::ClassWithId:
            case RecordType::SystemClassWithMembers:
            case RecordType::ClassWithMembers:
            case RecordType::SystemClassWithMembersAndTypes:
            case RecordType::ClassWithMembersAndTypes:
            case RecordType::BinaryObjectString:
            case RecordType::BinaryArray:
            case RecordType::ArraySinglePrimitive:
            case RecordType::ArraySingleObject:
            case RecordType::ArraySingleString:
                return true;
            default:
                return false;
        }
    }

    void ReadLibrary(std::size_t at) {
        std::int32_t id = ReadInt32();
        std::string name = ReadString();
        // emplace leaves an existing entry alone and reports false, so a repeated id is a fault
        // and does not silently rename the library of later classes.
        if (!_libraries.emplace(id, std::move(name)).second) {
            Fail("library id " + std::to_string(id) + " defined twice", at);
        }
    }

    // Also serves as a plain existence check for callers that ignore the result. The fault is
    // reported at the offset of the id that was looked up.
    const std::string& LibraryName(std::int32_t id, std::size_t at) const {
        auto it = _libraries.find(id);
        if (it == _libraries.end())
            Fail("library id " + std::to_string(id) + " is not defined", at);
        return it->second;
    }

    // Enters an object under its id and fills in the fields common to all kinds; the caller adds
    // the rest. Only id 0 is invalid, negative ids are accepted. Containers are defined before
    // their content is read, so a nested record that reuses the owner's id fails as a duplicate.
    Object& Define(std::int32_t id, ObjectKind kind, RecordType record, std::size_t at) {
        if (id == 0)
            Fail("invalid object id 0", at);
        auto [it, added] = _doc.objects.try_emplace(id);
        if (!added)
            Fail("object id " + std::to_string(id) + " defined twice", at);
        it->second.id = id;
        it->second.offset = at;
        it->second.kind = kind;
        it->second.record = record;
        return it->second;
    }

    // Reads a count and tests it against the bytes left, given the least size of one item: with
    // minBytesEach 1 and 9 bytes left, a count of 10 fails. Dividing avoids the overflow a
    // multiplication could bring. Array lengths pass 0, which leaves only the sign test, because
    // ReadArrayBody bounds their product.
    std::int32_t ReadCount(const char* what, std::size_t minBytesEach) {
        std::size_t at = _pos;
        std::int32_t count = ReadInt32();
        // The sign test must come first, as a negative count would turn into a huge std::size_t in
        // the cast.
        if (count < 0 ||
            (minBytesEach > 0 && static_cast<std::size_t>(count) > Remaining() / minBytesEach)) {
            Fail(std::string(what) + " " + std::to_string(count) + " is out of range", at);
        }
        return count;
    }

    PrimitiveType ReadPrimitiveType(bool allowStringAndNull) {
        std::size_t at = _pos;
        std::uint8_t raw = ReadByte();
        // 4 has no enumerator. 17 and 18, Null and String, are real types but have no payload that
        // ReadPrimitive could read, hence the separate flag.
        bool known = (raw >= 1 && raw <= 18 && raw != 4);
        if (!known || (!allowStringAndNull && raw >= 17)) {
            Fail("unknown primitive type " + std::to_string(raw), at);
        }
        return static_cast<PrimitiveType>(raw);
    }

    // Member types: the enums first, then the extra info of each in the same order.
    std::vector<MemberTypeInfo> ReadMemberTypes(std::size_t count) {
        std::vector<MemberTypeInfo> types(count);
        for (auto& info : types) {
            std::size_t at = _pos;
            std::uint8_t raw = ReadByte();
            if (raw > 7)
                Fail("unknown binary type " + std::to_string(raw), at);
            info.type = static_cast<BinaryType>(raw);
        }
        // A second pass is needed because the extra info starts only after the last type byte. For
        // two members the bytes 0, 1, 8 mean Primitive and String, and the 8 then belongs to the
        // first member and makes it an Int32.
        for (auto& info : types)
            ReadAdditionalInfo(info);
        return types;
    }

    void ReadAdditionalInfo(MemberTypeInfo& info) {
        switch (info.type) {
            case BinaryType::Primitive:
            case BinaryType::PrimitiveArray:
                info.primitive = ReadPrimitiveType(false);
                break;
            case BinaryType::SystemClass:
                info.className = ReadString();
                break;
            case BinaryType::Class: {
                info.className = ReadString();
                std::size_t at = _pos;
                info.libraryId = ReadInt32();
                // Called for its check alone: it throws if the library has not been defined
                // earlier in the stream.
                LibraryName(info.libraryId, at);
                break;
            }
            // String, Object, ObjectArray and StringArray have no extra info. Reading anything for
            // them would shift all that follows.
            default:
                break;
        }
    }

    // Decodes a bare payload whose type is already known from a member type, an array's element
    // type or a type byte. The variant alternative follows the type: Byte is stored as signed
    // along with SByte and the Int types, and only the UInt types use the unsigned one. Code that
    // reads the value must pick the same alternative.
    Value ReadPrimitive(PrimitiveType type) {
        std::size_t at = _pos;
        switch (type) {
            case PrimitiveType::Boolean:
                return Value::Prim(type, ReadByte() != 0);
            case PrimitiveType::Byte:
                return Value::Prim(type, std::int64_t{ReadByte()});
            case PrimitiveType::SByte:
                return Value::Prim(type, std::int64_t{ReadFixed<std::int8_t>()});
            case PrimitiveType::Int16:
                return Value::Prim(type, std::int64_t{ReadFixed<std::int16_t>()});
            case PrimitiveType::Int32:
                return Value::Prim(type, std::int64_t{ReadFixed<std::int32_t>()});
            case PrimitiveType::Int64:
            case PrimitiveType::TimeSpan:
            case PrimitiveType::DateTime:
                return Value::Prim(type, ReadFixed<std::int64_t>());
            case PrimitiveType::UInt16:
                return Value::Prim(type, std::uint64_t{ReadFixed<std::uint16_t>()});
            case PrimitiveType::UInt32:
                return Value::Prim(type, std::uint64_t{ReadFixed<std::uint32_t>()});
            case PrimitiveType::UInt64:
                return Value::Prim(type, ReadFixed<std::uint64_t>());
            case PrimitiveType::Single:
                return Value::Prim(type, double{ReadFixed<float>()});
            case PrimitiveType::Double:
                return Value::Prim(type, ReadFixed<double>());
            case PrimitiveType::Decimal:
                return Value::Prim(type, ReadString());
            case PrimitiveType::Char: {
                // One UTF-8 encoded character.
                std::uint8_t lead = ReadByte();
                // The top bits of the lead byte give the length: C3 >> 5 is 6, so two bytes; E2 >>
                // 4 is 14, so three; F0 >> 3 is 30, so four. A continuation byte such as 80
                // matches none and gives 0.
                std::size_t size = lead < 0x80         ? 1
                                   : (lead >> 5) == 6  ? 2
                                   : (lead >> 4) == 14 ? 3
                                   : (lead >> 3) == 30 ? 4
                                                       : 0;
                if (size == 0)
                    Fail("invalid UTF-8 in char", at);
                // The lead byte is already consumed, so only the others must still be there. The
                // text is then taken from the saved offset to include the lead.
                Need(size - 1, at);
                std::string text(reinterpret_cast<const char*>(_bytes.data() + at), size);
                _pos = at + size;
                // The lead byte settled only the length; the bytes after it are checked here.
                if (!Utf8::IsValid(text))
                    Fail("invalid UTF-8 in char", at);
                return Value::Prim(type, std::move(text));
            }
            default:
                Fail("unknown primitive type " + std::to_string(static_cast<int>(type)), at);
        }
    }

    // A record in a value position (a member or an array slot). `nullRun` receives
    // the slot count of an ObjectNullMultiple record where arrays allow one.
    Value ReadValueRecord(int depth, std::int64_t* nullRun) {
        // Goes round again only after a library record, which fills no slot itself; the other
        // cases return or throw.
        while (true) {
            std::size_t at = _pos;
            RecordType type = ReadRecordType();
            switch (type) {
                case RecordType::BinaryLibrary:
                    // The platform's writer puts a library just before the first
                    // record that needs it, also inside member values.
                    ReadLibrary(at);
                    continue;
                case RecordType::ObjectNull:
                    return Value::Null();
                case RecordType::MemberReference: {
                    std::int32_t id = ReadInt32();
                    // Noted with its offset for the check at the end of Run, since the target may
                    // not have been read yet.
                    _references.emplace_back(id, at);
                    return Value::Ref(id);
                }
                case RecordType::MemberPrimitiveTyped: {
                    PrimitiveType primitive = ReadPrimitiveType(false);
                    return ReadPrimitive(primitive);
                }
                case RecordType::ObjectNullMultiple256:
                case RecordType::ObjectNullMultiple: {
                    // Class members pass null here: a run would stand for several members at once,
                    // while ReadMembers expects exactly one value per call.
                    if (nullRun == nullptr) {
                        Fail(std::string("record ") + RecordTypeName(type) + " is not allowed here",
                             at);
                    }
                    // The two record types differ only in the width of the count, one byte or
                    // four.
                    std::int64_t count =
                        type == RecordType::ObjectNullMultiple256 ? ReadByte() : ReadInt32();
                    // A run of 0 must fail, because ReadArrayBody takes a nullRun of 0 to mean
                    // that the record was no run and would store one value.
                    if (count <= 0)
                        Fail("null run of " + std::to_string(count) + " is out of range", at);
                    *nullRun = count;
                    return Value::Null();
                }
                case RecordType::MessageEnd:
                    Fail("record MessageEnd is not allowed here", at);
                default:
                    // An object written inline is entered in the document like a top-level one,
                    // and the slot keeps only its id. It needs no entry in _references because it
                    // is defined by the time this returns.
                    return Value::Ref(ReadObjectRecord(type, at, depth + 1));
            }
        }
    }

    std::int32_t ReadObjectRecord(RecordType type, std::size_t at, int depth) {
        // Bounds the recursion, and with it the call stack. With a limit of 64, a top-level record
        // at depth 0 may have 64 levels below it and the next one fails.
        if (depth > _limits.maxDepth) {
            Fail("nesting deeper than " + std::to_string(_limits.maxDepth) + " records", at);
        }
        switch (type) {
            case RecordType::BinaryObjectString: {
                std::int32_t id = ReadInt32();
                std::string text = ReadString();
                Define(id, ObjectKind::String, type, at).string = std::move(text);
                return id;
            }
            case RecordType::ClassWithId:
                return ReadClassWithId(at, depth);
            case RecordType::SystemClassWithMembers:
            case RecordType::ClassWithMembers:
            case RecordType::SystemClassWithMembersAndTypes:
            case RecordType::ClassWithMembersAndTypes:
                return ReadClass(type, at, depth);
            case RecordType::ArraySinglePrimitive: {
                std::int32_t id = ReadInt32();
                // The length precedes the element type in the stream, so it must be read before
                // the MemberTypeInfo below is built.
                std::int32_t length = ReadCount("array length", 0);
                MemberTypeInfo element{BinaryType::Primitive, ReadPrimitiveType(false), {}, 0};
                return ReadArrayBody(id, type, at, depth, element, {length});
            }
            case RecordType::ArraySingleObject:
            case RecordType::ArraySingleString: {
                std::int32_t id = ReadInt32();
                std::int32_t length = ReadCount("array length", 0);
                MemberTypeInfo element;
                // The record type implies the element type, so nothing is read for it. Both kinds
                // hold a full record per slot.
                element.type =
                    type == RecordType::ArraySingleString ? BinaryType::String : BinaryType::Object;
                return ReadArrayBody(id, type, at, depth, element, {length});
            }
            case RecordType::BinaryArray:
                return ReadBinaryArray(at, depth);
            default:
                Fail(std::string("record ") + RecordTypeName(type) + " is not allowed here", at);
        }
    }

    std::int32_t ReadClass(RecordType type, std::size_t at, int depth) {
        auto info = std::make_shared<ClassInfo>();
        std::int32_t id = ReadInt32();
        info->name = ReadString();
        // Each member name takes at least its length byte.
        std::int32_t count = ReadCount("member count", 1);
        info->memberNames.reserve(count);
        for (std::int32_t i = 0; i < count; ++i)
            info->memberNames.push_back(ReadString());
        bool withTypes = type == RecordType::SystemClassWithMembersAndTypes ||
                         type == RecordType::ClassWithMembersAndTypes;
        // Without types memberTypes stays empty, and ReadMembers then expects a full record for
        // each member. With types it has exactly one entry per name, which the indexing there
        // relies on.
        if (withTypes)
            info->memberTypes = ReadMemberTypes(count);
        info->system = type == RecordType::SystemClassWithMembers ||
                       type == RecordType::SystemClassWithMembersAndTypes;
        // System classes have no library id in the stream. For the others it comes last, after the
        // member types.
        if (!info->system) {
            std::size_t libraryAt = _pos;
            info->libraryId = ReadInt32();
            info->libraryName = LibraryName(info->libraryId, libraryAt);
        }
        Define(id, ObjectKind::Class, type, at).classInfo = info;
        // Registered before the members are read, so a member can already use this layout through
        // ClassWithId, as when a list node contains the next node.
        _classes[id] = info;
        ReadMembers(id, *info, depth);
        return id;
    }

    std::int32_t ReadClassWithId(std::size_t at, int depth) {
        std::int32_t id = ReadInt32();
        std::size_t metadataAt = _pos;
        std::int32_t metadataId = ReadInt32();
        // Only ReadClass fills this map, so the metadata id must be that of a record that spelled
        // out its members, not of another ClassWithId object.
        auto it = _classes.find(metadataId);
        if (it == _classes.end()) {
            Fail("class metadata id " + std::to_string(metadataId) + " is not defined", metadataAt);
        }
        // Copied out of the map because nested records may add classes, and a rehash would
        // invalidate the iterator.
        std::shared_ptr<const ClassInfo> info = it->second;
        Define(id, ObjectKind::Class, RecordType::ClassWithId, at).classInfo = info;
        ReadMembers(id, *info, depth);
        return id;
    }

    void ReadMembers(std::int32_t id, const ClassInfo& info, int depth) {
        std::vector<Value> values;
        values.reserve(info.memberNames.size());
        for (std::size_t i = 0; i < info.memberNames.size(); ++i) {
            // Only members declared Primitive are stored as bare payloads. The rest, strings
            // included, start with a record type byte.
            if (!info.memberTypes.empty() && info.memberTypes[i].type == BinaryType::Primitive) {
                values.push_back(ReadPrimitive(info.memberTypes[i].primitive));
            } else {
                values.push_back(ReadValueRecord(depth, nullptr));
            }
        }
        // Nested records may have added objects, so look the owner up again.
        _doc.objects.at(id).values = std::move(values);
    }

    std::int32_t ReadBinaryArray(std::size_t at, int depth) {
        std::int32_t id = ReadInt32();
        std::size_t kindAt = _pos;
        std::uint8_t kind = ReadByte();
        if (kind > 5)
            Fail("unknown array kind " + std::to_string(kind), kindAt);
        std::size_t rankAt = _pos;
        std::int32_t rank = ReadInt32();
        if (rank < 1 || rank > MAX_RANK)
            Fail("array rank " + std::to_string(rank) + " is out of range", rankAt);
        std::vector<std::int32_t> lengths(rank);
        for (auto& length : lengths)
            length = ReadCount("array length", 0);
        auto arrayKind = static_cast<BinaryArrayType>(kind);
        // The offset kinds carry one lower bound per dimension. They have to be consumed even
        // though they are dropped, or the element type would be read from the wrong place.
        if (arrayKind == BinaryArrayType::SingleOffset ||
            arrayKind == BinaryArrayType::JaggedOffset ||
            arrayKind == BinaryArrayType::RectangularOffset) {
            for (std::int32_t i = 0; i < rank; ++i)
                ReadInt32();  // lower bounds do not change the content
        }
        std::vector<MemberTypeInfo> element = ReadMemberTypes(1);
        return ReadArrayBody(id, RecordType::BinaryArray, at, depth, element[0],
                             std::move(lengths));
    }

    // Reads the slots of any array kind into one flat list. A rectangular array of lengths 3 and 4
    // becomes 12 values, and lengths keeps the shape.
    std::int32_t ReadArrayBody(std::int32_t id, RecordType type, std::size_t at, int depth,
                               MemberTypeInfo element, std::vector<std::int32_t> lengths) {
        std::int64_t total = 1;
        for (std::int32_t length : lengths) {
            total *= length;
            // Leaving early keeps the product from overflowing: total is at most the limit before
            // each multiplication, and a length fits in 31 bits.
            if (total > _limits.maxTotalElements)
                break;
        }
        // Compares with what earlier arrays left of the budget. At the default limit of 262144
        // with 262000 used, 144 slots remain and an array of 200 fails.
        if (total > _limits.maxTotalElements - _elements) {
            Fail("more than " + std::to_string(_limits.maxTotalElements) + " array elements", at);
        }
        bool primitive = element.type == BinaryType::Primitive;
        // Raw primitives take at least one byte each; records at least one per slot
        // except null runs, which the element budget above bounds.
        if (primitive && static_cast<std::uint64_t>(total) > Remaining())
            Fail("unexpected end of data", _pos);
        // Charged before the content is read, so arrays nested in this one draw on what is left.
        _elements += total;
        Object& object = Define(id, ObjectKind::Array, type, at);
        object.elementType = element;
        object.lengths = std::move(lengths);
        std::vector<Value> values;
        // The budget test above has already capped this allocation.
        values.reserve(static_cast<std::size_t>(total));
        while (static_cast<std::int64_t>(values.size()) < total) {
            if (primitive) {
                values.push_back(ReadPrimitive(element.primitive));
                continue;
            }
            std::size_t slotAt = _pos;
            std::int64_t nullRun = 0;
            Value value = ReadValueRecord(depth, &nullRun);
            // Above 0 only after a null run, whose returned value is then ignored. A single null
            // leaves it at 0 and is stored like any other value. With 5 slots and 1 filled, a run
            // of 4 completes the array and a run of 5 fails.
            if (nullRun > 0) {
                std::int64_t left = total - static_cast<std::int64_t>(values.size());
                if (nullRun > left) {
                    Fail("null run of " + std::to_string(nullRun) + " exceeds the " +
                             std::to_string(left) + " array slots left",
                         slotAt);
                }
                values.insert(values.end(), static_cast<std::size_t>(nullRun), Value::Null());
            } else {
                values.push_back(std::move(value));
            }
        }
        // Set last, so while nested records are being read the array is already defined but still
        // has no values.
        _doc.objects.at(id).values = std::move(values);
        return id;
    }

    std::span<const std::uint8_t> _bytes;
    const ReaderLimits& _limits;
    std::size_t _pos = 0;
    // Slots claimed by all arrays so far, null runs included; it only grows.
    std::int64_t _elements = 0;
    Document _doc;
    std::unordered_map<std::int32_t, std::string> _libraries;
    // Layouts by the id of the object that introduced them, shared with the objects that use them.
    std::unordered_map<std::int32_t, std::shared_ptr<const ClassInfo>> _classes;
    std::vector<std::pair<std::int32_t, std::size_t>> _references;  // id, offset of the reference
};

}  // namespace

// Each call builds its own Parser, so calls share no state. A default limits argument lives until
// the caller's full expression ends, which is long enough for the reference the parser keeps.
Document NrbfReader::Read(std::span<const std::uint8_t> bytes, const ReaderLimits& limits) {
    return Parser(bytes, limits).Run();
}

}  // namespace Vorn::Core::Nrbf
