/*
 * Converts between Lua stack values and protobuf wire bytes, steered by a string of one-letter
 * codes. Packing walks the letters once, taking one stack slot per value letter and appending to
 * the caller's string. Unpacking walks them over a byte view, moving the caller's offset and
 * pushing one result per value letter. Both report bad input by throwing PbError with the caller's
 * name in front, so they have to run inside Guard.
 */
#include "script/modules/pb/PbFormat.h"

#include <cstring>
#include <vector>

#include "script/modules/pb/PbBytes.h"
#include "script/modules/pb/PbError.h"
#include "script/modules/pb/PbWire.h"

namespace Vorn::Framework::Lua::Pb {

namespace {

// Both members point at string literals, so TypeFormat can hand out either one without any
// lifetime concern.
struct Letter {
    const char* letter;
    const char* type;
};

// One row per field type; enums travel as int32 varints, messages as bytes.
const Letter TYPES[] = {
    {"F", "double"},  {"f", "float"},   {"I", "int64"}, {"U", "uint64"},   {"i", "int32"},
    {"X", "fixed64"}, {"x", "fixed32"}, {"b", "bool"},  {"s", "string"},   {"s", "bytes"},
    {"s", "message"}, {"u", "uint32"},  {"e", "enum"},  {"y", "sfixed32"}, {"Y", "sfixed64"},
    {"j", "sint32"},  {"J", "sint64"},
};

// Builds the start of an error text, such as pb.pack: 'i', which the converters complete with the
// reason.
std::string What(const char* who, char letter) {
    return std::string(who) + ": '" + letter + "'";
}

// Copies the bit pattern instead of converting the number: 1.0f gives 0x3F800000. memcpy is the
// defined way to do this; a pointer cast would break the aliasing rules.
std::uint32_t Bits(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The 64-bit counterpart: 1.0 gives 0x3FF0000000000000.
std::uint64_t Bits(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

}  // namespace

// Spaces and parentheses take no stack slot; each other letter takes exactly one. Bytes already in
// `out` stay in front, and on a throw `out` keeps what was appended until then.
int PackFormat(lua_State* L, std::string& out, std::string_view format, int first,
               const char* who) {
    // Offsets in `out` where the parts still open begin. The last one opened is closed first, so
    // parts can nest.
    std::vector<std::size_t> open;
    int slot = first;
    for (char letter : format) {
        std::string what = What(who, letter);
        if (letter == '(') {
            open.push_back(out.size());
            continue;
        }
        if (letter == ')') {
            if (open.empty())
                throw PbError(std::string(who) + ": ')' without '('");
            // The length is known only once the part is complete, so it is inserted in front of
            // the content. With "(vv)" and the values 1 and 2, the bytes 01 02 become 02 01 02.
            // Offsets still in `open` are not beyond `start`, so the insertion leaves them valid.
            std::size_t start = open.back();
            open.pop_back();
            std::string length;
            Wire::AppendVarint(length, out.size() - start);
            out.insert(start, length);
            continue;
        }
        if (letter == ' ')
            continue;
        // Catches a missing argument, which differs from an explicit nil; a nil goes on to the
        // letter's own type check.
        if (lua_isnone(L, slot))
            throw PbError(what + ": value expected");
        switch (letter) {
            case 'v':
            case 'U':
                Wire::AppendVarint(out, ToUInt64(L, slot, what));
                break;
            case 'I':
                Wire::AppendVarint(out, static_cast<std::uint64_t>(ToInt64(L, slot, what)));
                break;
            // Cuts the value to 32 bits, then widens it with its sign, because protobuf sends a
            // negative int32 or enum as a ten-byte varint. Without the step through int64, -1
            // would go out as the five-byte 4294967295.
            case 'i':
            case 'e':
                Wire::AppendVarint(out, static_cast<std::uint64_t>(static_cast<std::int64_t>(
                                            static_cast<std::int32_t>(ToInt64(L, slot, what)))));
                break;
            // Keeps the low 32 bits without sign extension, so -1 goes out as 4294967295.
            case 'u':
                Wire::AppendVarint(out, static_cast<std::uint32_t>(ToUInt64(L, slot, what)));
                break;
            // ZigZag maps 0, -1, 1, -2 to 0, 1, 2, 3, which keeps negatives of small magnitude
            // short.
            case 'j':
                Wire::AppendVarint(
                    out, Wire::ZigZag32(static_cast<std::int32_t>(ToInt64(L, slot, what))));
                break;
            case 'J':
                Wire::AppendVarint(out, Wire::ZigZag64(ToInt64(L, slot, what)));
                break;
            // Signed and unsigned share this path because ToUInt64 yields two's complement: -1
            // becomes FF FF FF FF for 'y' and 'x' alike.
            case 'd':
            case 'x':
            case 'y':
                Wire::AppendFixed32(out, static_cast<std::uint32_t>(ToUInt64(L, slot, what)));
                break;
            case 'q':
            case 'X':
            case 'Y':
                Wire::AppendFixed64(out, ToUInt64(L, slot, what));
                break;
            case 'f':
                Wire::AppendFixed32(out, Bits(static_cast<float>(ToDouble(L, slot, what))));
                break;
            case 'F':
                Wire::AppendFixed64(out, Bits(ToDouble(L, slot, what)));
                break;
            case 'b':
                if (!lua_isboolean(L, slot))
                    throw PbError(what + ": boolean expected, got " + luaL_typename(L, slot));
                out.push_back(lua_toboolean(L, slot) ? 1 : 0);
                break;
            // The length comes first: "abc" gives 03 61 62 63.
            case 's': {
                std::string_view bytes = CheckBytes(L, slot, what.c_str());
                Wire::AppendVarint(out, bytes.size());
                out.append(bytes);
                break;
            }
            // No length is written, so the reader has to know the count, as the unpacking 'c'
            // expects.
            case 'c':
                out.append(CheckBytes(L, slot, what.c_str()));
                break;
            default:
                throw PbError(std::string(who) + ": invalid format letter '" + letter + "'");
        }
        // Parentheses and spaces have left through `continue` above, so the slot moves on just for
        // letters that used a value.
        ++slot;
    }
    if (!open.empty())
        throw PbError(std::string(who) + ": '(' without ')'");
    return slot;
}

// `pos` is a zero-based offset, while positions seen by scripts start at 1. `argument` moves on
// with each '*', '+' or 'c', separately from the results being pushed.
int UnpackFormat(lua_State* L, std::string_view data, std::size_t lower, std::size_t& pos,
                 std::string_view format, int argument, Int64Mode mode, const char* who) {
    int pushed = 0;
    // Builds the error without throwing it. `pos` is captured by reference, so the text shows the
    // offset at the time of the failure.
    auto truncated = [&](char letter) {
        return PbError(std::string(who) + ": no data for '" + letter + "' at " +
                       std::to_string(pos + 1));
    };
    for (char letter : format) {
        std::string what = What(who, letter);
        // A letter pushes at most one value, and the format may be long, so stack room is asked
        // for in every round.
        luaL_checkstack(L, 2, "too many values to unpack");
        std::uint64_t varint = 0;
        std::uint32_t word = 0;
        std::uint64_t quad = 0;
        switch (letter) {
            // This `continue` belongs to the loop, not the switch, so it skips the count of pushed
            // values; '*' and '+' leave the same way.
            case ' ':
                continue;
            case '@':
                lua_pushnumber(L, static_cast<lua_Number>(pos + 1));
                break;
            case '*':
            case '+': {
                long to = OptInteger(L, argument, 0, what.c_str());
                if (lua_isnoneornil(L, argument))
                    throw PbError(what + ": position expected");
                ++argument;
                // At offset 4, '*' with 1 goes to offset 0, and '+' with -2 goes to offset 2.
                long target = letter == '*' ? to - 1 : static_cast<long>(pos) + to;
                // Compared as signed numbers, so a target below zero is caught before the cast to
                // size_t. The offset just past the last byte is allowed.
                if (target < static_cast<long>(lower) || target > static_cast<long>(data.size()))
                    throw PbError(what + ": position " + std::to_string(target + 1) +
                                  " out of range");
                pos = static_cast<std::size_t>(target);
                continue;
            }
            case 'c': {
                if (lua_type(L, argument) != LUA_TNUMBER)
                    throw PbError(what + ": count expected");
                long count = static_cast<long>(lua_tonumber(L, argument++));
                // The sign is tested first, since the cast would turn a negative count into a huge
                // one. Comparing with the bytes left avoids the sum pos + count, which could
                // overflow.
                if (count < 0 || static_cast<std::size_t>(count) > data.size() - pos)
                    throw truncated(letter);
                lua_pushlstring(L, data.data() + pos, static_cast<std::size_t>(count));
                pos += static_cast<std::size_t>(count);
                break;
            }
            case 's': {
                std::string_view bytes;
                if (!Wire::ReadLength(data, pos, bytes))
                    throw truncated(letter);
                lua_pushlstring(L, bytes.data(), bytes.size());
                break;
            }
            // These letters share one encoding and differ in how the number is read: a varint of 1
            // is 1 for 'u', true for 'b' and -1 for 'j'. The 32-bit letters keep the low half,
            // which turns a ten-byte -1 back into -1 for 'i'.
            case 'v':
            case 'b':
            case 'i':
            case 'e':
            case 'j':
            case 'u':
            case 'I':
            case 'J':
            case 'U':
                if (!Wire::ReadVarint(data, pos, varint))
                    throw truncated(letter);
                if (letter == 'v' || letter == 'U')
                    PushUInt64(L, varint, mode);
                else if (letter == 'b')
                    lua_pushboolean(L, varint != 0);
                else if (letter == 'i' || letter == 'e')
                    lua_pushnumber(L, static_cast<std::int32_t>(varint));
                else if (letter == 'j')
                    lua_pushnumber(L, Wire::UnZigZag32(static_cast<std::uint32_t>(varint)));
                else if (letter == 'u')
                    lua_pushnumber(L, static_cast<std::uint32_t>(varint));
                else if (letter == 'I')
                    PushInt64(L, static_cast<std::int64_t>(varint), mode);
                else
                    PushInt64(L, Wire::UnZigZag64(varint), mode);
                break;
            // The same four bytes FF FF FF FF give -1 for 'y' and 4294967295 for 'x' or 'd'.
            case 'd':
            case 'x':
            case 'y':
            case 'f':
                if (!Wire::ReadFixed32(data, pos, word))
                    throw truncated(letter);
                if (letter == 'y') {
                    lua_pushnumber(L, static_cast<std::int32_t>(word));
                } else if (letter == 'f') {
                    float value = 0;
                    std::memcpy(&value, &word, sizeof value);
                    lua_pushnumber(L, value);
                } else {
                    lua_pushnumber(L, word);
                }
                break;
            // The integer letters follow `mode`, as a double can't hold every 64-bit value; 'F' is
            // a double already and ignores it.
            case 'q':
            case 'X':
            case 'Y':
            case 'F':
                if (!Wire::ReadFixed64(data, pos, quad))
                    throw truncated(letter);
                if (letter == 'Y') {
                    PushInt64(L, static_cast<std::int64_t>(quad), mode);
                } else if (letter == 'F') {
                    double value = 0;
                    std::memcpy(&value, &quad, sizeof value);
                    lua_pushnumber(L, value);
                } else {
                    PushUInt64(L, quad, mode);
                }
                break;
            default:
                throw PbError(std::string(who) + ": invalid format letter '" + letter + "'");
        }
        ++pushed;
    }
    return pushed;
}

// Tries type names first, then letters; no type name is a single letter, so the passes can't
// clash. The letters v, d, q and c have no row and give nullptr.
const char* TypeFormat(std::string_view name) {
    for (const Letter& row : TYPES) {
        if (name == row.type)
            return row.letter;
    }
    // Three rows carry "s" and the first one wins, so "bytes" gives "s" but "s" gives "string".
    for (const Letter& row : TYPES) {
        if (name == row.letter)
            return row.type;
    }
    return nullptr;
}

}  // namespace Vorn::Framework::Lua::Pb
