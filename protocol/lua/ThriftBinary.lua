-- The Apache Thrift binary protocol (strict, without message envelopes) for the
-- game protocol's records, in Lua for LuaJIT: big-endian integers, doubles,
-- strings, structs, lists and maps, and the skipping of unknown fields. Records
-- are plain tables keyed by the protocol's field names; a field is present when
-- its key is not nil. The generated record modules beside this one describe
-- each record; this module does the work for all of them.
--
-- Bytes from the server are not trusted: every length and count is checked
-- against its limit and against the bytes that remain before anything is built,
-- and nesting is bounded. Failures raise an error whose text begins with
-- "ThriftBinary: ".
--
-- 64-bit integers decode to Lua numbers when they fit a double exactly (within
-- 2^53) and to LuaJIT int64_t cdata otherwise; both encode, as do integral
-- numbers up to 2^63.

local bit = require("bit")
local hasFfi, ffi = pcall(require, "ffi")
if not hasFfi then
    ffi = nil
end

local band, bor, lshift, rshift, arshift = bit.band, bit.bor, bit.lshift, bit.rshift, bit.arshift
local sbyte, schar, ssub = string.byte, string.char, string.sub
local floor, frexp, ldexp, huge = math.floor, math.frexp, math.ldexp, math.huge
local concat, sort = table.concat, table.sort
local type, tostring, tonumber, error, pairs, ipairs = type, tostring, tonumber, error, pairs, ipairs

local ThriftBinary = {}

-- Wire type codes.
local Type = {
    STOP = 0, BOOL = 2, BYTE = 3, DOUBLE = 4, I16 = 6, I32 = 8, I64 = 10,
    STRING = 11, STRUCT = 12, MAP = 13, SET = 14, LIST = 15,
}
ThriftBinary.Type = Type

-- The fewest bytes one value of each wire type takes, so that an announced
-- element count can be checked against the bytes that remain.
local MINIMUM_BYTES = {
    [Type.BOOL] = 1, [Type.BYTE] = 1, [Type.DOUBLE] = 8, [Type.I16] = 2, [Type.I32] = 4,
    [Type.I64] = 8, [Type.STRING] = 4, [Type.STRUCT] = 1, [Type.MAP] = 6, [Type.SET] = 5,
    [Type.LIST] = 5,
}

-- Decoding limits; a table with any of these keys may be passed to Decode.
ThriftBinary.DefaultLimits = {
    StringLimit = 4 * 1024 * 1024,
    ContainerLimit = 1024 * 1024,
    DepthLimit = 64,
}

local TWO_32 = 4294967296
local TWO_52 = 4503599627370496
local TWO_53 = 9007199254740992
local TWO_63 = 9223372036854775808

local function fail(message)
    error("ThriftBinary: " .. message, 0)
end

local function isInt64(value)
    return ffi ~= nil and type(value) == "cdata"
        and (ffi.istype("int64_t", value) or ffi.istype("uint64_t", value))
end
ThriftBinary.IsInt64 = isInt64

---------------------------------------------------------------- encoding

-- Every encoder appends strings to `out` (a table later concatenated).

local function u32Bytes(value)
    return schar(band(rshift(value, 24), 0xff), band(rshift(value, 16), 0xff),
        band(rshift(value, 8), 0xff), band(value, 0xff))
end

local function checkInteger(value, low, high, path)
    if type(value) ~= "number" or value ~= value or floor(value) ~= value then
        fail(path .. ": expected an integer, got " .. tostring(value))
    end
    if value < low or value > high then
        fail(path .. ": " .. tostring(value) .. " is out of range")
    end
end

-- The big-endian 4 bytes of a 32-bit integer (also used for message identifiers).
function ThriftBinary.PackI32(value)
    checkInteger(value, -2147483648, 2147483647, "i32")
    return u32Bytes(value)
end

-- The signed 32-bit integer at `position` (1-based) of `bytes`.
function ThriftBinary.UnpackI32(bytes, position)
    position = position or 1
    if #bytes - position + 1 < 4 then
        fail("truncated input: 4 bytes needed at byte " .. position)
    end
    local a, b, c, d = sbyte(bytes, position, position + 3)
    return bor(lshift(a, 24), lshift(b, 16), lshift(c, 8), d)
end

local function i64Words(value, path)
    if isInt64(value) then
        if ffi.istype("uint64_t", value) and value >= TWO_63 then
            fail(path .. ": " .. tostring(value) .. " is out of range")
        end
        return tonumber(arshift(value, 32)), tonumber(band(value, 0xffffffff))
    end
    checkInteger(value, -TWO_63, TWO_63 - 1, path)
    if value == TWO_63 then
        fail(path .. ": " .. tostring(value) .. " is out of range")
    end
    -- Exact for every integral double: the division by a power of two, the floor
    -- and the remainder below 2^32 are all representable.
    local high = floor(value / TWO_32)
    return high, value - high * TWO_32
end

local function doubleBytes(value)
    local sign = 0
    if value < 0 or (value == 0 and 1 / value < 0) then
        sign = 0x80
        value = -value
    end
    if value ~= value then
        return schar(0x7f, 0xf8, 0, 0, 0, 0, 0, 0)
    end
    if value == huge then
        return schar(sign + 0x7f, 0xf0, 0, 0, 0, 0, 0, 0)
    end
    if value == 0 then
        return schar(sign, 0, 0, 0, 0, 0, 0, 0)
    end
    local fraction, exponent = frexp(value) -- value = fraction * 2^exponent, 0.5 <= fraction < 1
    local biased = exponent + 1022
    local mantissa
    if biased <= 0 then
        biased = 0
        mantissa = ldexp(value, 1074) -- subnormal: the value in units of 2^-1074
    else
        mantissa = ldexp(fraction, 53) - TWO_52
    end
    local high = floor(mantissa / TWO_32)
    local low = mantissa - high * TWO_32
    high = high + biased * 1048576
    return schar(sign + floor(high / 16777216), floor(high / 65536) % 256, floor(high / 256) % 256,
        high % 256) .. u32Bytes(low)
end

local encodeValue

local function encodeStruct(out, record, value, path, depth)
    if type(value) ~= "table" then
        fail(path .. ": expected a table for " .. record.Name .. ", got " .. type(value))
    end
    if depth > ThriftBinary.DefaultLimits.DepthLimit then
        fail(path .. ": nesting is deeper than the limit")
    end
    for _, field in ipairs(record.Fields) do
        local fieldValue = value[field.name]
        if fieldValue ~= nil then
            out[#out + 1] = schar(field.type, band(rshift(field.id, 8), 0xff), band(field.id, 0xff))
            encodeValue(out, field, fieldValue, path .. "." .. field.name, depth)
        elseif field.required then
            fail(path .. ": required field '" .. field.name .. "' of " .. record.Name .. " is missing")
        end
    end
    out[#out + 1] = "\0"
end

local function keyLess(a, b)
    return a < b
end

encodeValue = function(out, spec, value, path, depth)
    local t = spec.type
    if t == Type.STRING then
        if type(value) ~= "string" then
            fail(path .. ": expected a string, got " .. type(value))
        end
        out[#out + 1] = u32Bytes(#value)
        out[#out + 1] = value
    elseif t == Type.I32 then
        checkInteger(value, -2147483648, 2147483647, path)
        out[#out + 1] = u32Bytes(value)
    elseif t == Type.I64 then
        local high, low = i64Words(value, path)
        out[#out + 1] = u32Bytes(high)
        out[#out + 1] = u32Bytes(low)
    elseif t == Type.BOOL then
        if type(value) ~= "boolean" then
            fail(path .. ": expected a boolean, got " .. type(value))
        end
        out[#out + 1] = value and "\1" or "\0"
    elseif t == Type.BYTE then
        checkInteger(value, -128, 127, path)
        out[#out + 1] = schar(band(value, 0xff))
    elseif t == Type.I16 then
        checkInteger(value, -32768, 32767, path)
        out[#out + 1] = schar(band(rshift(value, 8), 0xff), band(value, 0xff))
    elseif t == Type.DOUBLE then
        if type(value) ~= "number" then
            fail(path .. ": expected a number, got " .. type(value))
        end
        out[#out + 1] = doubleBytes(value)
    elseif t == Type.STRUCT then
        encodeStruct(out, spec.struct, value, path, depth + 1)
    elseif t == Type.LIST or t == Type.SET then
        if type(value) ~= "table" then
            fail(path .. ": expected a list, got " .. type(value))
        end
        local elem = spec.elem
        local count = #value
        out[#out + 1] = schar(elem.type)
        out[#out + 1] = u32Bytes(count)
        for i = 1, count do
            encodeValue(out, elem, value[i], path .. "[" .. i .. "]", depth + 1)
        end
    elseif t == Type.MAP then
        if type(value) ~= "table" then
            fail(path .. ": expected a map, got " .. type(value))
        end
        -- Keys are written in ascending order, as the C++ records write theirs,
        -- so that equal maps give equal bytes.
        local keys = {}
        for key in pairs(value) do
            keys[#keys + 1] = key
        end
        for _, key in ipairs(keys) do
            encodeValue({}, spec.key, key, path .. " key", depth + 1)
        end
        if spec.key.type ~= Type.BOOL then
            sort(keys, keyLess)
        end
        out[#out + 1] = schar(spec.key.type, spec.value.type)
        out[#out + 1] = u32Bytes(#keys)
        for _, key in ipairs(keys) do
            local keyPath = path .. "[" .. tostring(key) .. "]"
            encodeValue(out, spec.key, key, keyPath, depth + 1)
            encodeValue(out, spec.value, value[key], keyPath, depth + 1)
        end
    else
        fail(path .. ": unsupported type " .. tostring(t))
    end
end

-- The bytes of `value` written as the record that `record` describes.
function ThriftBinary.Encode(record, value)
    local out = {}
    encodeStruct(out, record, value, record.Name, 1)
    return concat(out)
end

---------------------------------------------------------------- decoding

-- A reader is {bytes, position (1-based, next byte), last, limits, depth}.

local function need(reader, count)
    if reader.last - reader.position + 1 < count then
        fail("truncated input: " .. count .. " bytes needed at byte " .. reader.position .. ", "
            .. (reader.last - reader.position + 1) .. " remain")
    end
end

local function readUnsignedByte(reader)
    need(reader, 1)
    local position = reader.position
    reader.position = position + 1
    return sbyte(reader.bytes, position)
end

local function readI16(reader)
    need(reader, 2)
    local position = reader.position
    local a, b = sbyte(reader.bytes, position, position + 1)
    reader.position = position + 2
    local value = a * 256 + b
    if value >= 32768 then
        value = value - 65536
    end
    return value
end

local function readI32(reader)
    need(reader, 4)
    local position = reader.position
    local a, b, c, d = sbyte(reader.bytes, position, position + 3)
    reader.position = position + 4
    return bor(lshift(a, 24), lshift(b, 16), lshift(c, 8), d)
end

local function readU32(reader)
    local value = readI32(reader)
    if value < 0 then
        value = value + TWO_32
    end
    return value
end

local function readI64(reader)
    local high = readI32(reader)
    local low = readU32(reader)
    if high >= -2097152 and high < 2097152 then
        return high * TWO_32 + low
    end
    if not ffi then
        fail("a 64-bit integer beyond 2^53 needs LuaJIT's ffi")
    end
    return ffi.new("int64_t", high) * TWO_32 + low
end

local function readDouble(reader)
    local high = readU32(reader)
    local low = readU32(reader)
    local negative = high >= 2147483648
    if negative then
        high = high - 2147483648
    end
    local biased = floor(high / 1048576)
    local mantissa = (high % 1048576) * TWO_32 + low
    local value
    if biased == 2047 then
        if mantissa ~= 0 then
            return 0 / 0
        end
        value = huge
    elseif biased == 0 then
        value = ldexp(mantissa, -1074)
    else
        value = ldexp(mantissa + TWO_52, biased - 1075)
    end
    if negative then
        value = -value
    end
    return value
end

local function readString(reader)
    local length = readI32(reader)
    if length < 0 then
        fail("negative string length " .. length)
    end
    if length > reader.limits.StringLimit then
        fail("string length " .. length .. " exceeds the limit")
    end
    need(reader, length)
    local position = reader.position
    reader.position = position + length
    return ssub(reader.bytes, position, position + length - 1)
end

local function checkedType(code)
    if code == Type.STOP or MINIMUM_BYTES[code] == nil then
        fail("unknown wire type " .. code)
    end
    return code
end

local function checkCount(reader, count, minimumEach, what)
    if count < 0 then
        fail("negative " .. what .. " length " .. count)
    end
    if count > reader.limits.ContainerLimit then
        fail(what .. " length " .. count .. " exceeds the limit")
    end
    if count * minimumEach > reader.last - reader.position + 1 then
        fail(what .. " of " .. count .. " elements is longer than the input")
    end
end

local function enter(reader)
    reader.depth = reader.depth + 1
    if reader.depth > reader.limits.DepthLimit then
        fail("nesting is deeper than the limit")
    end
end

local skip

skip = function(reader, wireType)
    if wireType == Type.BOOL or wireType == Type.BYTE then
        need(reader, 1)
        reader.position = reader.position + 1
    elseif wireType == Type.I16 then
        need(reader, 2)
        reader.position = reader.position + 2
    elseif wireType == Type.I32 then
        need(reader, 4)
        reader.position = reader.position + 4
    elseif wireType == Type.I64 or wireType == Type.DOUBLE then
        need(reader, 8)
        reader.position = reader.position + 8
    elseif wireType == Type.STRING then
        readString(reader)
    elseif wireType == Type.STRUCT then
        enter(reader)
        while true do
            local fieldType = readUnsignedByte(reader)
            if fieldType == Type.STOP then
                break
            end
            checkedType(fieldType)
            readI16(reader)
            skip(reader, fieldType)
        end
        reader.depth = reader.depth - 1
    elseif wireType == Type.MAP then
        enter(reader)
        local keyType = checkedType(readUnsignedByte(reader))
        local valueType = checkedType(readUnsignedByte(reader))
        local count = readI32(reader)
        checkCount(reader, count, MINIMUM_BYTES[keyType] + MINIMUM_BYTES[valueType], "map")
        for _ = 1, count do
            skip(reader, keyType)
            skip(reader, valueType)
        end
        reader.depth = reader.depth - 1
    elseif wireType == Type.LIST or wireType == Type.SET then
        enter(reader)
        local elemType = checkedType(readUnsignedByte(reader))
        local count = readI32(reader)
        checkCount(reader, count, MINIMUM_BYTES[elemType], "list")
        for _ = 1, count do
            skip(reader, elemType)
        end
        reader.depth = reader.depth - 1
    else
        fail("unknown wire type " .. tostring(wireType))
    end
end

local decodeValue

local function decodeStruct(reader, record)
    enter(reader)
    local value = {}
    local byId = record.FieldsById
    while true do
        local fieldType = readUnsignedByte(reader)
        if fieldType == Type.STOP then
            break
        end
        checkedType(fieldType)
        local field = byId[readI16(reader)]
        -- A field of another wire type is skipped and keeps what it had, as an
        -- unknown field is.
        if field and field.type == fieldType then
            local fieldValue = decodeValue(reader, field)
            if fieldValue ~= nil then
                value[field.name] = fieldValue
            end
        else
            skip(reader, fieldType)
        end
    end
    for _, field in ipairs(record.Required) do
        if value[field.name] == nil then
            fail("required field '" .. field.name .. "' of " .. record.Name .. " is missing")
        end
    end
    reader.depth = reader.depth - 1
    return value
end

-- Reads one value of `spec`; nil when a container's element types differ from
-- the declared ones (the container is then skipped whole).
decodeValue = function(reader, spec)
    local t = spec.type
    if t == Type.STRING then
        return readString(reader)
    elseif t == Type.I32 then
        return readI32(reader)
    elseif t == Type.I64 then
        return readI64(reader)
    elseif t == Type.BOOL then
        return readUnsignedByte(reader) ~= 0
    elseif t == Type.BYTE then
        local value = readUnsignedByte(reader)
        if value >= 128 then
            value = value - 256
        end
        return value
    elseif t == Type.I16 then
        return readI16(reader)
    elseif t == Type.DOUBLE then
        return readDouble(reader)
    elseif t == Type.STRUCT then
        return decodeStruct(reader, spec.struct)
    elseif t == Type.LIST or t == Type.SET then
        enter(reader)
        local elemType = checkedType(readUnsignedByte(reader))
        local count = readI32(reader)
        checkCount(reader, count, MINIMUM_BYTES[elemType], "list")
        local list
        if elemType == spec.elem.type then
            list = {}
            for i = 1, count do
                list[i] = decodeValue(reader, spec.elem)
            end
        else
            for _ = 1, count do
                skip(reader, elemType)
            end
        end
        reader.depth = reader.depth - 1
        return list
    elseif t == Type.MAP then
        enter(reader)
        local keyType = checkedType(readUnsignedByte(reader))
        local valueType = checkedType(readUnsignedByte(reader))
        local count = readI32(reader)
        checkCount(reader, count, MINIMUM_BYTES[keyType] + MINIMUM_BYTES[valueType], "map")
        local map
        if keyType == spec.key.type and valueType == spec.value.type then
            map = {}
            for _ = 1, count do
                local key = decodeValue(reader, spec.key)
                local entry = decodeValue(reader, spec.value)
                if key ~= nil then
                    map[key] = entry -- a repeated key keeps the last value
                end
            end
        else
            for _ = 1, count do
                skip(reader, keyType)
                skip(reader, valueType)
            end
        end
        reader.depth = reader.depth - 1
        return map
    end
    fail("unsupported type " .. tostring(t))
end

local function makeReader(bytes, position, limits)
    if type(bytes) ~= "string" then
        fail("expected a byte string to decode, got " .. type(bytes))
    end
    local merged = {}
    for key, default in pairs(ThriftBinary.DefaultLimits) do
        merged[key] = (limits and limits[key]) or default
    end
    return { bytes = bytes, position = position or 1, last = #bytes, limits = merged, depth = 0 }
end

-- Reads one record that `record` describes from `bytes`, starting at
-- `position` (default 1). Returns the record's table and the position after it.
function ThriftBinary.Decode(record, bytes, position, limits)
    local reader = makeReader(bytes, position, limits)
    local value = decodeStruct(reader, record)
    return value, reader.position
end

-- Skips one value of wire type `wireType` in `bytes` at `position`; returns the
-- position after it.
function ThriftBinary.Skip(wireType, bytes, position, limits)
    local reader = makeReader(bytes, position, limits)
    skip(reader, wireType)
    return reader.position
end

---------------------------------------------------------------- records

-- Makes a record module from the generated description: `fields` lists
-- {id, name, type, required, struct | elem | key and value} in id order.
-- A copy of a field's default value, so that two records never share a table.
local function copyDefault(value)
    if type(value) ~= "table" then
        return value
    end
    local copy = {}
    for key, item in pairs(value) do
        copy[key] = copyDefault(item)
    end
    return copy
end

function ThriftBinary.Record(name, messageId, fields)
    local record = { Name = name, MessageId = messageId, Fields = fields, FieldsById = {}, Required = {} }
    for _, field in ipairs(fields) do
        record.FieldsById[field.id] = field
        if field.required then
            record.Required[#record.Required + 1] = field
        end
    end
    function record.Encode(value)
        return ThriftBinary.Encode(record, value)
    end
    function record.Decode(bytes, position, limits)
        return ThriftBinary.Decode(record, bytes, position, limits)
    end
    -- A new value with the fields that declare a default set to it.
    function record.New()
        local value = {}
        for _, field in ipairs(fields) do
            if field.default ~= nil then
                value[field.name] = copyDefault(field.default)
            end
        end
        return value
    end
    return record
end

return ThriftBinary
