/*
 * Walks protobuf wire bytes without building a message, to find how deep messages and groups nest
 * in them. `NestsDeeperThan` starts `Walk` at depth 0, and `Walk` calls itself one level deeper
 * for a known message field or a group, stopping at the first thing in wire order that is
 * malformed or too deep.
 */
#include "script/modules/pb/PbNesting.h"

#include <google/protobuf/descriptor.h>

#include "script/modules/pb/PbWire.h"

namespace Vorn::Framework::Lua::Pb {

namespace pb = google::protobuf;

namespace {

enum class Scan { End, Deep, Bad };

// Scans fields until the data ends or the group `group` (0: none) closes.
// `type` is null for unknown groups, whose fields are only skipped.
Scan Walk(std::string_view data, std::size_t& pos, const pb::Descriptor* type, int depth, int limit,
          std::uint64_t group) {
    // The top message is depth 0, so with a limit of 2 a value at depth 3 is Deep even when it is
    // empty.
    if (depth > limit)
        return Scan::Deep;
    while (pos < data.size()) {
        std::uint64_t key = 0;
        if (!Wire::ReadVarint(data, pos, key))
            return Scan::Bad;
        std::uint64_t number = key >> 3;
        // The bound is protobuf's highest field number and keeps the cast to int lossless; a
        // number beyond it counts as unknown.
        const pb::FieldDescriptor* field = type && number <= 0x1fffffff
                                               ? type->FindFieldByNumber(static_cast<int>(number))
                                               : nullptr;
        std::uint64_t varint = 0;
        std::uint32_t word = 0;
        std::string_view value;
        switch (key & 7) {
            case Wire::VARINT:
                if (!Wire::ReadVarint(data, pos, varint))
                    return Scan::Bad;
                break;
            case Wire::FIXED64:
                if (!Wire::ReadFixed64(data, pos, varint))
                    return Scan::Bad;
                break;
            case Wire::FIXED32:
                if (!Wire::ReadFixed32(data, pos, word))
                    return Scan::Bad;
                break;
            case Wire::LENGTH:
                if (!Wire::ReadLength(data, pos, value))
                    return Scan::Bad;
                // An unknown length-delimited value could as well be text or bytes, so it is
                // skipped, not descended into.
                if (field && field->type() == pb::FieldDescriptor::TYPE_MESSAGE) {
                    std::size_t inner = 0;
                    Scan scan = Walk(value, inner, field->message_type(), depth + 1, limit, 0);
                    if (scan != Scan::End)
                        return scan;
                }
                break;
            case Wire::START_GROUP: {
                const pb::Descriptor* inner =
                    field && field->type() == pb::FieldDescriptor::TYPE_GROUP
                        ? field->message_type()
                        : nullptr;
                // Shares `pos`, as a group carries no length: the inner walk stops just past the
                // closing tag and this one goes on from there.
                Scan scan = Walk(data, pos, inner, depth + 1, limit, number);
                if (scan != Scan::End)
                    return scan;
                break;
            }
            case Wire::END_GROUP:
                return number == group ? Scan::End : Scan::Bad;
            default:
                return Scan::Bad;
        }
    }
    // Running out of data inside an open group means its closing tag is absent.
    return group == 0 ? Scan::End : Scan::Bad;
}

}  // namespace

bool NestsDeeperThan(std::string_view bytes, const pb::Descriptor* type, int limit) {
    std::size_t pos = 0;
    return Walk(bytes, pos, type, 0, limit, 0) == Scan::Deep;
}

}  // namespace Vorn::Framework::Lua::Pb
