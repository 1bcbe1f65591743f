#!/usr/bin/env python3
"""Generates the C++ records of namespace GameNetwork::Message from game.thrift.

Input: the output of `thrift --gen json game.thrift` (which carries every struct,
field, enumeration and constant) plus the IDL itself, read only to recover which
i32 fields are declared with an enumeration type (the JSON generator reduces
those to plain i32). Output, into --out: GameMessages.h, GameMessages<N>.cpp
(the records split into a few groups so that they compile in parallel),
GameCatalog.cpp (enumeration names, the record catalog), GameJson.cpp (JSON
form) and, with --samples, one sample JSON per record for the tests.
"""

import argparse
import json
import os
import re
import sys

NS = "::GameNetwork::Message::"
RECORD_GROUPS = 4

# Members every record has; a property may not take one of these names.
RESERVED_MEMBERS = {"Read", "Write", "ToString", "RecordName", "Equals", "ReadFields",
                    "WriteFields", "Isset", "read", "write"}

SCALARS = {
    "bool": ("bool", "T_BOOL"),
    "i8": ("int8_t", "T_BYTE"),
    "i16": ("int16_t", "T_I16"),
    "i32": ("int32_t", "T_I32"),
    "i64": ("int64_t", "T_I64"),
    "double": ("double", "T_DOUBLE"),
    "string": ("std::string", "T_STRING"),
    "binary": ("std::string", "T_STRING"),
}


def fail(message):
    sys.stderr.write("gen_records.py: " + message + "\n")
    sys.exit(1)


def pascal(name):
    return name[0].upper() + name[1:]


def identifier_record_name(constant):
    """CS_TROOP_NAME_MODIFY -> CSTroopNameModifyMsg."""
    words = constant.split("_")
    return words[0] + "".join(w.capitalize() for w in words[1:]) + "Msg"


def enum_field_types(idl_text, enum_names):
    """Maps (struct, field) to the enumeration named as the field's type."""
    text = re.sub(r"//[^\n]*", "", idl_text)
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    result = {}
    for struct in re.finditer(r"\bstruct\s+(\w+)\s*\{(.*?)\}", text, flags=re.S):
        for field in re.finditer(r"(\d+)\s*:\s*(?:required|optional)?\s*([\w.]+)\s+(\w+)", struct.group(2)):
            if field.group(2) in enum_names:
                result[(struct.group(1), field.group(3))] = field.group(2)
    return result


class Type:
    """A field or element type: kind is scalar, enum, struct, list or map."""

    def __init__(self, kind, name=None, elem=None, key=None, value=None):
        self.kind, self.name, self.elem, self.key, self.value = kind, name, elem, key, value

    def cpp(self, in_container=False):
        if self.kind == "scalar":
            return SCALARS[self.name][0]
        if self.kind == "enum":
            return NS + self.name
        if self.kind == "struct":
            # A nested record field may be absent; list elements are plain values.
            return NS + self.name if in_container else "std::shared_ptr<" + NS + self.name + ">"
        if self.kind == "list":
            return "std::vector<" + self.elem.cpp(True) + ">"
        return "std::map<" + self.key.cpp(True) + ", " + self.value.cpp(True) + ">"

    def by_value(self):
        return self.kind in ("enum",) or (self.kind == "scalar" and self.name not in ("string", "binary"))

    def structs(self):
        if self.kind == "struct":
            return [self.name]
        if self.kind == "list":
            return self.elem.structs()
        if self.kind == "map":
            return self.key.structs() + self.value.structs()
        return []

    def nullable(self):
        return self.kind == "struct"


def parse_type(node, enum_name=None):
    type_id = node["typeId"]
    if enum_name:
        if type_id != "i32":
            fail("enumeration field is not i32")
        return Type("enum", enum_name)
    if type_id in SCALARS:
        return Type("scalar", type_id)
    if type_id == "struct":
        return Type("struct", node.get("type", node).get("class") or node["class"])
    if type_id == "list":
        inner = node.get("type", node)
        return Type("list", elem=parse_type(inner["elemType"] if "elemType" in inner else {"typeId": inner["elemTypeId"]}))
    if type_id == "map":
        inner = node.get("type", node)
        key = inner["keyType"] if "keyType" in inner else {"typeId": inner["keyTypeId"]}
        value = inner["valueType"] if "valueType" in inner else {"typeId": inner["valueTypeId"]}
        return Type("map", key=parse_type(key), value=parse_type(value))
    fail("unsupported type " + type_id)


class Field:
    def __init__(self, record, node, enum_name):
        self.id = node["key"]
        self.name = node["name"]
        self.required = node.get("required") == "required"
        if not self.required and node.get("required") != "optional":
            fail(record + "." + self.name + " must be marked required or optional")
        self.type = parse_type(node, enum_name)
        self.secret = node.get("annotations", {}).get("vorn.secret") == "true"
        self.prop = pascal(self.name)
        self.member = "_" + self.name
        if self.prop in RESERVED_MEMBERS:
            fail(record + "." + self.name + " would hide a record member")


class Record:
    def __init__(self, node, enum_fields):
        self.name = node["name"]
        if node.get("isException") or node.get("isUnion"):
            fail(self.name + ": only plain structs are supported")
        self.fields = [Field(self.name, f, enum_fields.get((self.name, f["name"]))) for f in node["fields"]]
        ids = [f.id for f in self.fields]
        if ids != sorted(ids):
            fail(self.name + ": fields must be in id order")
        self.required = [f for f in self.fields if f.required]
        self.optional = [f for f in self.fields if not f.required]
        self.message_id = 0

    def deps(self):
        return {s for f in self.fields for s in f.type.structs()}


def topological(records):
    by_name = {r.name: r for r in records}
    done, order, visiting = set(), [], set()

    def visit(record):
        if record.name in done:
            return
        if record.name in visiting:
            fail("records nest in a cycle through " + record.name)
        visiting.add(record.name)
        for dep in sorted(record.deps()):
            if dep not in by_name:
                fail(record.name + " names unknown record " + dep)
            visit(by_name[dep])
        visiting.discard(record.name)
        done.add(record.name)
        order.append(record)

    for record in records:
        visit(record)
    return order


def cpp_string(text):
    return json.dumps(text, ensure_ascii=True)


# ---------------------------------------------------------------- header


def param_type(field):
    cpp = field.type.cpp()
    return cpp if field.type.by_value() else cpp


def gen_class(r):
    out = []
    out.append("// Thrift struct \"%s\"." % r.name)
    out.append("class %s final : public MessageRecord {" % r.name)
    out.append("public:")
    out.append("    struct Isset {")
    for f in r.optional:
        out.append("        bool %s = false;" % f.name)
    out.append("    };")
    out.append("    Isset __isset;")
    out.append("")
    out.append("    %s() = default;" % r.name)
    if r.required:
        params = ", ".join("%s %s" % (f.type.cpp(), f.name) for f in r.required)
        out.append("    %s%s(%s);" % ("explicit " if len(r.required) == 1 else "", r.name, params))
    out.append("")
    for f in r.fields:
        cpp = f.type.cpp()
        if f.type.by_value():
            out.append("    %s %s() const { return %s; }" % (cpp, f.prop, f.member))
            body = "%s = value;" % f.member
        else:
            out.append("    const %s& %s() const { return %s; }" % (cpp, f.prop, f.member))
            body = "%s = std::move(value);" % f.member
        if not f.required:
            body += " __isset.%s = true;" % f.name
        out.append("    void Set%s(%s value) { %s }" % (f.prop, cpp, body))
    out.append("")
    out.append("    uint32_t Read(apache::thrift::protocol::TProtocol* iprot) override;")
    out.append("    uint32_t Write(apache::thrift::protocol::TProtocol* oprot) const override;")
    out.append("    uint32_t Read(BinaryReader& in) override;")
    out.append("    uint32_t Write(BinaryWriter& out) const override;")
    out.append("    std::string ToString() const override;")
    out.append("    const char* RecordName() const override { return \"%s\"; }" % r.name)
    out.append("    bool Equals(const MessageRecord& other) const override;")
    out.append("    bool operator==(const %s& other) const;" % r.name)
    out.append("")
    out.append("    template <class P>")
    out.append("    uint32_t ReadFields(P& in);")
    out.append("    template <class P>")
    out.append("    uint32_t WriteFields(P& out) const;")
    if r.fields:
        out.append("")
        out.append("private:")
        for f in r.fields:
            init = "{}" if f.type.by_value() else ""
            out.append("    %s %s%s;" % (f.type.cpp(), f.member, init))
    out.append("};")
    out.append("")
    return out


def gen_header(model):
    out = ["// Generated by protocol/gen_records.py from game.thrift. Do not edit.",
           "#pragma once", "",
           "#include <cstdint>", "#include <map>", "#include <memory>", "#include <string>",
           "#include <string_view>", "#include <vector>", "",
           "#include \"protocol/MessageRecord.h\"", "",
           "namespace GameNetwork::Message {", ""]
    out.append("// Message identifiers of the native-record frame.")
    out.append("struct ClientMessageIdConstants {")
    for name, value in model["ids"]:
        out.append("    static constexpr int32_t %s = %d;" % (name, value))
    out.append("};")
    out.append("")
    out.append("// Login channel codes carried in CSLoginMsg.channelCode.")
    out.append("struct ChannelCodeConstants {")
    for name, value in model["strings"]:
        out.append("    static constexpr const char* %s = %s;" % (name, cpp_string(value)))
    out.append("};")
    out.append("")
    for enum in model["enums"]:
        out.append("enum class %s : int32_t {" % enum["name"])
        for member in enum["members"]:
            out.append("    %s = %d," % (member["name"], member["value"]))
        out.append("};")
        out.append("// The value's name; nullptr for a value the enumeration does not declare.")
        out.append("const char* EnumName(%s value);" % enum["name"])
        out.append("bool TryParseEnum(std::string_view name, %s& value);" % enum["name"])
        out.append("")
    for r in model["records"]:
        out.append("class %s;" % r.name)
    out.append("")
    for r in model["records"]:
        out.extend(gen_class(r))
    out.append("}  // namespace GameNetwork::Message")
    return "\n".join(out) + "\n"


# ---------------------------------------------------------------- records


def gen_record_source(r):
    out = []
    n = r.name
    if r.required:
        params = ", ".join("%s %s" % (f.type.cpp(), f.name) for f in r.required)
        inits = ", ".join("%s(%s)" % (f.member, f.name if f.type.by_value() else "std::move(%s)" % f.name)
                          for f in r.required)
        out.append("%s::%s(%s) : %s {}" % (n, n, params, inits))
        out.append("")

    # Reading.
    out.append("template <class P>")
    out.append("uint32_t %s::ReadFields(P& in) {" % n)
    out.append("    Detail::InputDepth<P> depth(in);")
    out.append("    uint32_t n = 0;")
    out.append("    std::string name;")
    out.append("    TType type;")
    out.append("    int16_t id;")
    for f in r.required:
        out.append("    bool read_%s = false;" % f.name)
    out.append("    n += in.readStructBegin(name);")
    out.append("    while (true) {")
    out.append("        n += in.readFieldBegin(name, type, id);")
    out.append("        if (type == apache::thrift::protocol::T_STOP) break;")
    if r.fields:
        out.append("        switch (id) {")
        for f in r.fields:
            mark = ("read_%s = true;" % f.name) if f.required else ("__isset.%s = true;" % f.name)
            out.append("            case %d:" % f.id)
            out.append("                if (type != Detail::WireTypeOf<%s>) n += Detail::Skip(in, type);" % f.type.cpp())
            out.append("                else if (Detail::ReadValue(in, %s, n)) %s" % (f.member, mark))
            out.append("                break;")
        out.append("            default:")
        out.append("                n += Detail::Skip(in, type);")
        out.append("                break;")
        out.append("        }")
    else:
        out.append("        n += Detail::Skip(in, type);")
    out.append("        n += in.readFieldEnd();")
    out.append("    }")
    out.append("    n += in.readStructEnd();")
    for f in r.required:
        out.append("    if (!read_%s) Detail::ThrowMissingField(\"%s\", \"%s\");" % (f.name, n, f.name))
    out.append("    return n;")
    out.append("}")
    out.append("")

    # Writing.
    out.append("template <class P>")
    out.append("uint32_t %s::WriteFields(P& out) const {" % n)
    out.append("    Detail::OutputDepth<P> depth(out);")
    out.append("    uint32_t n = out.writeStructBegin(\"%s\");" % n)
    for f in r.fields:
        write = "n += Detail::WriteField(out, \"%s\", %d, %s);" % (f.name, f.id, f.member)
        if f.required:
            if f.type.nullable():
                out.append("    if (!%s) Detail::ThrowAbsentField(\"%s\", \"%s\");" % (f.member, n, f.name))
            out.append("    " + write)
        else:
            cond = "__isset.%s" % f.name
            if f.type.nullable():
                cond += " && %s" % f.member
            out.append("    if (%s) %s" % (cond, write))
    out.append("    n += out.writeFieldStop();")
    out.append("    return n + out.writeStructEnd();")
    out.append("}")
    out.append("")

    out.append("template uint32_t %s::ReadFields(apache::thrift::protocol::TProtocol&);" % n)
    out.append("template uint32_t %s::ReadFields(BinaryReader&);" % n)
    out.append("template uint32_t %s::WriteFields(apache::thrift::protocol::TProtocol&) const;" % n)
    out.append("template uint32_t %s::WriteFields(BinaryWriter&) const;" % n)
    out.append("")
    out.append("uint32_t %s::Read(apache::thrift::protocol::TProtocol* iprot) { return ReadFields(*iprot); }" % n)
    out.append("uint32_t %s::Write(apache::thrift::protocol::TProtocol* oprot) const { return WriteFields(*oprot); }" % n)
    out.append("uint32_t %s::Read(BinaryReader& in) { return ReadFields(in); }" % n)
    out.append("uint32_t %s::Write(BinaryWriter& out) const { return WriteFields(out); }" % n)
    out.append("")

    # Text form: after a required first field every entry is preceded by ", ";
    # otherwise entries are only separated.
    out.append("std::string %s::ToString() const {" % n)
    out.append("    std::string text = \"%s(\";" % n)
    if r.fields:
        first_required = r.fields[0].required
        if not first_required:
            out.append("    bool first = true;")
        for f in r.fields:
            lines = []
            if first_required:
                lines.append("text += \", %s: \";" % f.prop)
            else:
                lines.append("Detail::BeginEntry(text, first, \"%s: \");" % f.prop)
            if f.secret:
                lines.append("text += \"***\";")
            else:
                lines.append("Detail::AppendText(text, %s);" % f.member)
            if f.required:
                out.extend("    " + line for line in lines)
            else:
                cond = "__isset.%s" % f.name
                if f.type.nullable():
                    cond += " && %s" % f.member
                out.append("    if (%s) {" % cond)
                out.extend("        " + line for line in lines)
                out.append("    }")
    out.append("    return text + \")\";")
    out.append("}")
    out.append("")

    out.append("bool %s::operator==(const %s& other) const {" % (n, n))
    if not r.fields:
        out.append("    (void)other;")
    for f in r.fields:
        if f.required:
            out.append("    if (!Detail::ValueEquals(%s, other.%s)) return false;" % (f.member, f.member))
        else:
            out.append("    if (__isset.%s != other.__isset.%s) return false;" % (f.name, f.name))
            out.append("    if (__isset.%s && !Detail::ValueEquals(%s, other.%s)) return false;"
                       % (f.name, f.member, f.member))
    out.append("    return true;")
    out.append("}")
    out.append("")
    out.append("bool %s::Equals(const MessageRecord& other) const {" % n)
    out.append("    auto* same = dynamic_cast<const %s*>(&other);" % n)
    out.append("    return same && *this == *same;")
    out.append("}")
    out.append("")
    return out


def gen_group_source(records):
    out = ["// Generated by protocol/gen_records.py from game.thrift. Do not edit.",
           "#include \"protocol/GameMessages.h\"", "",
           "#include \"protocol/RecordIo.h\"", "",
           "namespace GameNetwork::Message {", "",
           "using apache::thrift::protocol::TType;", ""]
    for r in records:
        out.extend(gen_record_source(r))
    out.append("}  // namespace GameNetwork::Message")
    return "\n".join(out) + "\n"


# ---------------------------------------------------------------- catalog


def gen_catalog(model):
    out = ["// Generated by protocol/gen_records.py from game.thrift. Do not edit.",
           "#include \"protocol/GameMessages.h\"",
           "#include \"protocol/RecordCatalog.h\"", "",
           "#include <algorithm>", "#include <typeindex>", "#include <unordered_map>", "",
           "#include \"base/Exceptions.h\"", "",
           "namespace GameNetwork::Message {", ""]
    for enum in model["enums"]:
        e = enum["name"]
        out.append("const char* EnumName(%s value) {" % e)
        out.append("    switch (value) {")
        for m in enum["members"]:
            out.append("        case %s::%s: return \"%s\";" % (e, m["name"], m["name"]))
        out.append("    }")
        out.append("    return nullptr;")
        out.append("}")
        out.append("")
        out.append("bool TryParseEnum(std::string_view name, %s& value) {" % e)
        for m in enum["members"]:
            out.append("    if (name == \"%s\") { value = %s::%s; return true; }" % (m["name"], e, m["name"]))
        out.append("    return false;")
        out.append("}")
        out.append("")
    out.append("namespace {")
    out.append("")
    out.append("template <class R>")
    out.append("std::unique_ptr<MessageRecord> Make() { return std::make_unique<R>(); }")
    out.append("")
    out.append("const RecordInfo RECORDS[] = {")
    for r in model["idl_order"]:
        out.append("    {\"%s\", %d, &Make<%s>, typeid(%s)}," % (r.name, r.message_id, r.name, r.name))
    out.append("};")
    out.append("")
    out.append("}  // namespace")
    out.append("")
    out.append("std::span<const RecordInfo> RecordCatalog::All() { return RECORDS; }")
    out.append("")
    out.append("const RecordInfo* RecordCatalog::FindByName(std::string_view name) {")
    out.append("    for (const RecordInfo& info : RECORDS)")
    out.append("        if (name == info.Name) return &info;")
    out.append("    return nullptr;")
    out.append("}")
    out.append("")
    out.append("const RecordInfo* RecordCatalog::FindById(int32_t messageId) {")
    out.append("    if (messageId == 0) return nullptr;")
    out.append("    static const std::unordered_map<int32_t, const RecordInfo*> byId = [] {")
    out.append("        std::unordered_map<int32_t, const RecordInfo*> map;")
    out.append("        for (const RecordInfo& info : RECORDS)")
    out.append("            if (info.MessageId != 0) map.emplace(info.MessageId, &info);")
    out.append("        return map;")
    out.append("    }();")
    out.append("    auto found = byId.find(messageId);")
    out.append("    return found == byId.end() ? nullptr : found->second;")
    out.append("}")
    out.append("")
    out.append("const RecordInfo& RecordCatalog::InfoOf(const MessageRecord& record) {")
    out.append("    static const std::unordered_map<std::type_index, const RecordInfo*> byType = [] {")
    out.append("        std::unordered_map<std::type_index, const RecordInfo*> map;")
    out.append("        for (const RecordInfo& info : RECORDS) map.emplace(info.Type, &info);")
    out.append("        return map;")
    out.append("    }();")
    out.append("    // Every MessageRecord is a generated final class, so the lookup always finds it.")
    out.append("    return *byType.at(std::type_index(typeid(record)));")
    out.append("}")
    out.append("")
    out.append("}  // namespace GameNetwork::Message")
    return "\n".join(out) + "\n"


# ---------------------------------------------------------------- JSON


def gen_json(model):
    out = ["// Generated by protocol/gen_records.py from game.thrift. Do not edit.",
           "#include \"protocol/GameMessages.h\"",
           "#include \"protocol/RecordJson.h\"", "",
           "#include <string_view>", "",
           "namespace GameNetwork::Message {", ""]
    for r in model["records"]:
        out.append("void RecordFieldsToJson(const %s& record, nlohmann::json& json);" % r.name)
        out.append("void RecordFieldsFromJson(const nlohmann::json& json, %s& record, const std::string& where);"
                   % r.name)
    out.append("")
    out.append("}  // namespace GameNetwork::Message")
    out.append("")
    out.append("#include \"protocol/RecordJsonIo.h\"")
    out.append("")
    out.append("namespace GameNetwork::Message {")
    out.append("")
    out.append("using Detail::FromJsonValue;")
    out.append("using Detail::ToJsonValue;")
    out.append("")
    for r in model["records"]:
        out.append("void RecordFieldsToJson(const %s& record, nlohmann::json& json) {" % r.name)
        out.append("    json = nlohmann::json::object();")
        if not r.fields:
            out.append("    (void)record;")
        for f in r.fields:
            put = "json[\"%s\"] = ToJsonValue(record.%s());" % (f.name, f.prop)
            if f.required:
                out.append("    " + put)
            else:
                out.append("    if (record.__isset.%s) %s" % (f.name, put))
        out.append("}")
        out.append("")
        out.append("void RecordFieldsFromJson(const nlohmann::json& json, %s& record, const std::string& where) {"
                   % r.name)
        if not r.fields:
            out.append("    (void)record;")
        for f in r.required:
            out.append("    bool has_%s = false;" % f.name)
        out.append("    for (const auto& [key, value] : json.items()) {")
        out.append("        std::string field = where.empty() ? key : where + \".\" + key;")
        for i, f in enumerate(r.fields):
            cond = "if" if i == 0 else "} else if"
            out.append("        %s (key == \"%s\") {" % (cond, f.name))
            if not f.required:
                out.append("            if (value.is_null()) continue;")
            out.append("            %s v{};" % f.type.cpp())
            out.append("            FromJsonValue(value, v, field);")
            out.append("            record.Set%s(std::move(v));" % f.prop)
            if f.required:
                out.append("            has_%s = true;" % f.name)
        if r.fields:
            out.append("        } else {")
            out.append("            throw Vorn::FormatException(\"Unknown field '\" + field + \"' of %s\");" % r.name)
            out.append("        }")
        else:
            out.append("        throw Vorn::FormatException(\"Unknown field '\" + field + \"' of %s\");" % r.name)
            out.append("        (void)value;")
        out.append("    }")
        for f in r.required:
            out.append("    if (!has_%s)" % f.name)
            out.append("        throw Vorn::FormatException(\"Missing required field '\" + "
                       "(where.empty() ? std::string(\"%s\") : where + \".%s\") + \"' of %s\");"
                       % (f.name, f.name, r.name))
        out.append("}")
        out.append("")
    out.append("namespace {")
    out.append("")
    out.append("struct JsonCodec {")
    out.append("    const char* Name;")
    out.append("    void (*To)(const MessageRecord&, nlohmann::json&);")
    out.append("    void (*From)(const nlohmann::json&, MessageRecord&);")
    out.append("};")
    out.append("")
    out.append("template <class R>")
    out.append("void ToJsonOf(const MessageRecord& record, nlohmann::json& json) {")
    out.append("    RecordFieldsToJson(static_cast<const R&>(record), json);")
    out.append("}")
    out.append("")
    out.append("template <class R>")
    out.append("void FromJsonOf(const nlohmann::json& json, MessageRecord& record) {")
    out.append("    if (!json.is_object()) throw Vorn::FormatException(std::string(\"Expected a JSON object for \") + R().RecordName());")
    out.append("    RecordFieldsFromJson(json, static_cast<R&>(record), std::string());")
    out.append("}")
    out.append("")
    out.append("const JsonCodec CODECS[] = {")
    for r in model["records"]:
        out.append("    {\"%s\", &ToJsonOf<%s>, &FromJsonOf<%s>}," % (r.name, r.name, r.name))
    out.append("};")
    out.append("")
    out.append("const JsonCodec& CodecOf(const MessageRecord& record) {")
    out.append("    std::string_view name = record.RecordName();")
    out.append("    for (const JsonCodec& codec : CODECS)")
    out.append("        if (name == codec.Name) return codec;")
    out.append("    throw Vorn::ArgumentException(\"Not a record of the game protocol: \" + std::string(name));")
    out.append("}")
    out.append("")
    out.append("}  // namespace")
    out.append("")
    out.append("nlohmann::json RecordToJson(const MessageRecord& record) {")
    out.append("    nlohmann::json json;")
    out.append("    CodecOf(record).To(record, json);")
    out.append("    return json;")
    out.append("}")
    out.append("")
    out.append("void RecordFromJson(const nlohmann::json& json, MessageRecord& record) {")
    out.append("    CodecOf(record).From(json, record);")
    out.append("}")
    out.append("")
    out.append("}  // namespace GameNetwork::Message")
    return "\n".join(out) + "\n"


# ---------------------------------------------------------------- reference


def gen_reference_factory(model):
    """Makes the classes that `thrift --gen cpp` builds from the same IDL (in
    namespace ThriftReference) by record name, for the interoperability tests."""
    out = ["// Generated by protocol/gen_records.py from game.thrift. Do not edit.",
           "#include <memory>", "#include <string_view>", "",
           "#include \"game_types.h\"", "",
           "std::unique_ptr<apache::thrift::TBase> MakeReferenceRecord(std::string_view name) {"]
    for r in model["idl_order"]:
        out.append("    if (name == \"%s\") return std::make_unique<ThriftReference::%s>();" % (r.name, r.name))
    out.append("    return nullptr;")
    out.append("}")
    return "\n".join(out) + "\n"


# ---------------------------------------------------------------- samples


class SampleMaker:
    """Deterministic sample values covering negatives, extremes and non-ASCII text."""

    def __init__(self, model):
        self.records = {r.name: r for r in model["records"]}
        self.enums = {e["name"]: e for e in model["enums"]}
        self.counter = 0

    def next(self):
        self.counter += 1
        return self.counter

    def value(self, t, full):
        k = self.next()
        if t.kind == "scalar":
            name = t.name
            if name == "bool":
                return k % 2 == 0
            if name == "i8":
                return [-128, 127, -1, 5][k % 4]
            if name == "i16":
                return -k * 37
            if name == "i32":
                return [-2147483648, 2147483647, -k * 1001, k * 7][k % 4]
            if name == "i64":
                return [-9223372036854775808, 9223372036854775807, -(2 ** 40) - k, k][k % 4]
            if name == "double":
                return [-1.5 * k, 0.1, 1e300, -0.0][k % 4]
            return ["Grüße, 世界 %d" % k, "", "ascii-%d" % k, "пароль ✓"][k % 4]
        if t.kind == "enum":
            members = self.enums[t.name]["members"]
            return members[k % len(members)]["name"]
        if t.kind == "struct":
            return self.record(t.name, full)
        if t.kind == "list":
            return [self.value(t.elem, full) for _ in range(2)] if full else []
        if full:
            return {str(self.value(t.key, full)): self.value(t.value, full) for _ in range(2)}
        return {}

    def record(self, name, full):
        result = {}
        for f in self.records[name].fields:
            if f.required or full:
                result[f.name] = self.value(f.type, full)
        return result


def load_model(json_path, idl_path):
    """The protocol as the generators see it: enumerations, records (in
    dependency order and in IDL order), identifiers and channel codes."""
    with open(json_path, encoding="utf-8") as f:
        program = json.load(f)
    with open(idl_path, encoding="utf-8") as f:
        idl = f.read()

    enums = program["enums"]
    enum_fields = enum_field_types(idl, {e["name"] for e in enums})
    records = [Record(node, enum_fields) for node in program["structs"]]
    by_name = {r.name: r for r in records}

    ids, strings = [], []
    for constant in program["constants"]:
        if constant["typeId"] == "i32":
            ids.append((constant["name"], constant["value"]))
            record = by_name.get(identifier_record_name(constant["name"]))
            if record:
                record.message_id = constant["value"]
        elif constant["typeId"] == "string":
            strings.append((constant["name"], constant["value"]))
        else:
            fail("constant " + constant["name"] + " has an unsupported type")
    if len({v for _, v in ids}) != len(ids):
        fail("two identifiers share a value")

    return {"enums": enums, "records": topological(records), "idl_order": records,
            "ids": ids, "strings": strings}


def write_if_changed(path, text):
    """Leaves an unchanged file alone so that a regeneration rebuilds only what changed."""
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--json", required=True, help="output of thrift --gen json")
    parser.add_argument("--idl", required=True, help="the .thrift file itself")
    parser.add_argument("--out", required=True, help="folder for the generated sources")
    parser.add_argument("--samples", help="write sample records (JSON) to this file")
    args = parser.parse_args()

    model = load_model(args.json, args.idl)
    records = model["idl_order"]

    os.makedirs(os.path.join(args.out, "protocol"), exist_ok=True)
    outputs = {"protocol/GameMessages.h": gen_header(model),
               "ReferenceRecords.cpp": gen_reference_factory(model),
               "GameCatalog.cpp": gen_catalog(model),
               "GameJson.cpp": gen_json(model)}
    for g in range(RECORD_GROUPS):
        outputs["GameMessages%d.cpp" % g] = gen_group_source(records[g::RECORD_GROUPS])
    for name, text in outputs.items():
        write_if_changed(os.path.join(args.out, name), text)

    if args.samples:
        maker = SampleMaker(model)
        samples = [{"record": r.name, "full": maker.record(r.name, True), "minimal": maker.record(r.name, False)}
                   for r in records]
        with open(args.samples, "w", encoding="utf-8") as f:
            json.dump(samples, f, ensure_ascii=False, indent=1)


if __name__ == "__main__":
    main()
