// pb.encode and pb.decode of a typical game message (strings, a 64-bit id,
// an enum, a packed list, a nested message and a map) against libprotobuf
// doing the same work through reflection on a dynamic message: the cost of
// going through Lua tables.
#include <google/protobuf/compiler/parser.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/io/tokenizer.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>

#include <lua.hpp>

#include <cstring>

#include "RatioReporter.h"
#include "binding/Binding.h"
#include "script/modules/NativeModules.h"

namespace {

namespace pb = google::protobuf;

// Feeds one schema text to both sides: Schema parses it for libprotobuf, and RunLua loads it
// through the protoc module. The message itself is written twice, as the Lua table in TROOP_TABLE
// and as the reflection calls in Fill, so a changed value or field has to be changed in both for
// the work to stay equal. Schema, sample data and encoded input are prepared before the timed
// loops. ReadAll gives the reflection decode a visit to each value, to set against the table that
// pb.decode builds.
const char* const TROOP_PROTO = R"(syntax = "proto3";
package bench;
enum Kind { NONE = 0; ARCHER = 1; KNIGHT = 2; }
message Point { float x = 1; float y = 2; }
message Troop {
  string name = 1;
  int64 id = 2;
  Kind kind = 3;
  repeated int32 hp = 4;
  Point at = 5;
  map<string, int32> tags = 6;
}
)";

// Needs the schema loaded first, as it encodes troop at once to give decode its input. The id is
// 2^32 + 5, too big for 32 bits but still exact in a Lua double, and hp runs 7, 14 up to 140.
const char* const TROOP_TABLE = R"(troop = {name = 'Ser Ada', id = 4294967301, kind = 'KNIGHT',
  hp = {}, at = {x = 12.5, y = -3.25}, tags = {guard = 1, north = 2, elite = 3}}
for i = 1, 20 do troop.hp[i] = i * 7 end
bytes = pb.encode('bench.Troop', troop)
function encode() return pb.encode('bench.Troop', troop) end
function decode() return pb.decode('bench.Troop', bytes) end)";

// The schema as libprotobuf's own parser and pool build it.
struct Schema {
    Schema() {
        pb::io::ArrayInputStream input(TROOP_PROTO, static_cast<int>(std::strlen(TROOP_PROTO)));
        pb::io::Tokenizer tokenizer(&input, nullptr);
        pb::compiler::Parser parser;
        pb::FileDescriptorProto proto;
        parser.Parse(&tokenizer, &proto);
        // The parser doesn't set a file name, and the pool needs one to register the file under.
        proto.set_name("troop.proto");
        pool.BuildFile(proto);
        troop = pool.FindMessageTypeByName("bench.Troop");
    }
    // Declared before the factory, which keeps a pointer to it: members are destroyed in reverse
    // order, so the factory goes first. Messages made by the factory must in turn be gone before
    // the Schema is.
    pb::DescriptorPool pool;
    pb::DynamicMessageFactory factory{&pool};
    const pb::Descriptor* troop = nullptr;
};

// Expects a bench.Troop message with nothing in it yet, since the hp and tags entries are appended
// to what is there.
void Fill(pb::Message& message) {
    const pb::Descriptor* d = message.GetDescriptor();
    const pb::Reflection* r = message.GetReflection();
    r->SetString(&message, d->FindFieldByName("name"), "Ser Ada");
    r->SetInt64(&message, d->FindFieldByName("id"), 4294967301);
    // 2 is KNIGHT, which the Lua table gives by name.
    r->SetEnumValue(&message, d->FindFieldByName("kind"), 2);
    const pb::FieldDescriptor* hp = d->FindFieldByName("hp");
    for (int i = 1; i <= 20; ++i)
        r->AddInt32(&message, hp, i * 7);
    // MutableMessage creates the nested message and marks it as set, so it is encoded as part of
    // its parent.
    pb::Message* at = r->MutableMessage(&message, d->FindFieldByName("at"));
    at->GetReflection()->SetFloat(at, at->GetDescriptor()->FindFieldByName("x"), 12.5f);
    at->GetReflection()->SetFloat(at, at->GetDescriptor()->FindFieldByName("y"), -3.25f);
    const pb::FieldDescriptor* tags = d->FindFieldByName("tags");
    int n = 1;
    for (const char* key : {"guard", "north", "elite"}) {
        // Reflection sees a map as a repeated field of key and value entries. The counter gives
        // guard 1, north 2 and elite 3, as in the Lua table.
        pb::Message* entry = r->AddMessage(&message, tags);
        entry->GetReflection()->SetString(entry, entry->GetDescriptor()->map_key(), key);
        entry->GetReflection()->SetInt32(entry, entry->GetDescriptor()->map_value(), n++);
    }
}

// Reads every value back, as a decode into script values would.
double ReadAll(const pb::Message& message) {
    const pb::Reflection* r = message.GetReflection();
    std::vector<const pb::FieldDescriptor*> fields;
    // Lists only the fields that are set, so a proto3 number left at zero is passed over, which
    // doesn't change the sum.
    r->ListFields(message, &fields);
    // The sum exists to make use of each value. For the sample it is 7 for the name, 4294967301
    // for the id, 2 for the kind, 1470 for hp, 9.25 for the point and 21 for the tags,
    // 4294968810.25 in all.
    double sum = 0;
    for (const pb::FieldDescriptor* field : fields) {
        if (field->cpp_type() == pb::FieldDescriptor::CPPTYPE_MESSAGE) {
            if (field->is_repeated()) {
                // Map entries come through here too: each is a small message whose key adds its
                // length and whose value adds itself.
                for (int i = 0; i < r->FieldSize(message, field); ++i)
                    sum += ReadAll(r->GetRepeatedMessage(message, field, i));
            } else {
                sum += ReadAll(r->GetMessage(message, field));
            }
        } else if (field->cpp_type() == pb::FieldDescriptor::CPPTYPE_INT32 &&
                   field->is_repeated()) {
            // The repeated case has to come before the plain int32 one below, because calling
            // GetInt32 on a repeated field is a fatal error in libprotobuf.
            for (int i = 0; i < r->FieldSize(message, field); ++i)
                sum += r->GetRepeatedInt32(message, field, i);
        } else if (field->cpp_type() == pb::FieldDescriptor::CPPTYPE_STRING) {
            sum += static_cast<double>(r->GetString(message, field).size());
        } else if (field->cpp_type() == pb::FieldDescriptor::CPPTYPE_INT64) {
            sum += static_cast<double>(r->GetInt64(message, field));
        } else if (field->cpp_type() == pb::FieldDescriptor::CPPTYPE_INT32) {
            sum += r->GetInt32(message, field);
        } else if (field->cpp_type() == pb::FieldDescriptor::CPPTYPE_FLOAT) {
            sum += r->GetFloat(message, field);
        } else if (field->cpp_type() == pb::FieldDescriptor::CPPTYPE_ENUM) {
            sum += r->GetEnumValue(message, field);
        }
    }
    return sum;
}

void BM_ReflectionEncode(benchmark::State& state) {
    Schema schema;
    for (auto _ : state) {
        // New hands over ownership, hence the unique_ptr. Creating and filling the message is
        // timed along with serializing it.
        std::unique_ptr<pb::Message> message(schema.factory.GetPrototype(schema.troop)->New());
        Fill(*message);
        benchmark::DoNotOptimize(message->SerializeAsString());
    }
}
BENCHMARK(BM_ReflectionEncode)->Repetitions(5);

void BM_ReflectionDecode(benchmark::State& state) {
    Schema schema;
    std::unique_ptr<pb::Message> filled(schema.factory.GetPrototype(schema.troop)->New());
    Fill(*filled);
    std::string bytes = filled->SerializeAsString();
    for (auto _ : state) {
        // A new message each time, so the parse also pays for allocating its strings and nested
        // messages.
        std::unique_ptr<pb::Message> message(schema.factory.GetPrototype(schema.troop)->New());
        message->ParseFromString(bytes);
        benchmark::DoNotOptimize(ReadAll(*message));
    }
}
BENCHMARK(BM_ReflectionDecode)->Repetitions(5);

// Calls the global Lua function `name` once per iteration.
void RunLua(benchmark::State& state, const char* name) {
    Vorn::Script::Binding::LuaState lua;
    // Has to come before the script below, which requires the protoc module.
    Vorn::Framework::Lua::OpenNativeModules(lua);
    lua.SetGlobal("PROTO", std::string(TROOP_PROTO));
    // The assert turns a false or nil result from load into a Lua error.
    lua.DoString("assert(require('protoc'):load(PROTO, 'troop.proto'))", "=bench");
    lua.DoString(TROOP_TABLE, "=bench");
    lua_State* L = lua.L();
    for (auto _ : state) {
        // The lookup by name is inside the timed loop, so its small cost counts towards the Lua
        // side.
        lua_getglobal(L, name);
        if (lua_pcall(L, 0, 1, 0) != 0) {
            // The failed call left its message on top of the stack. After SkipWithError the loop
            // has to be left by hand, hence the break.
            state.SkipWithError(lua_tostring(L, -1));
            break;
        }
        // Drops the one result, so the stack stays level and the string or table can be collected.
        lua_pop(L, 1);
    }
}

void BM_PbEncode(benchmark::State& state) {
    RunLua(state, "encode");
}
BENCHMARK(BM_PbEncode)->Repetitions(5);

void BM_PbDecode(benchmark::State& state) {
    RunLua(state, "decode");
}
BENCHMARK(BM_PbDecode)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
    // The names include the /repeats:5 that Repetitions(5) adds, so the two have to change
    // together.
    return VornBench::RunWithRatios(argc, argv,
                                    {{"BM_PbEncode/repeats:5", "BM_ReflectionEncode/repeats:5",
                                      "none set; at most 3x expected"},
                                     {"BM_PbDecode/repeats:5", "BM_ReflectionDecode/repeats:5",
                                      "none set; at most 3x expected"}});
}
