#pragma once

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/descriptor_database.h>
#include <google/protobuf/dynamic_message.h>

#include <memory>
#include <string>
#include <vector>

#include "script/modules/pb/PbInteger.h"

struct lua_State;

namespace Vorn::Framework::Lua::Pb {

// The switches pb.option sets; they shape what decode returns.
struct PbOptions {
    bool enumAsValue = false;
    Int64Mode int64Mode = Int64Mode::Number;
    bool useDefaultValues = false;
    bool enableHooks = false;
};

// Every file a state loaded, built into one pool with its message factory.
// Never changed once built: a load or a clear builds a new one, so a call in
// progress (a decode running a hook that loads) keeps the one it started with.
struct PbSchema {
    google::protobuf::SimpleDescriptorDatabase database;
    std::vector<std::string> fileNames;
    std::unique_ptr<google::protobuf::DescriptorPool> pool;
    std::unique_ptr<google::protobuf::DynamicMessageFactory> factory;

    // Names may be written with or without their leading dot.
    const google::protobuf::Descriptor* FindMessage(const std::string& name) const;
    const google::protobuf::EnumDescriptor* FindEnum(const std::string& name) const;
};

// One pb state: its schema and options. The script-side object (pb.state)
// also carries the state's hooks and defaults tables. Main thread only.
class PbState {
public:
    PbState();

    // Adds the set's files and rebuilds; the error text, or empty on success.
    // A file already loaded under the same name is skipped when identical and
    // refused when different.
    std::string Load(const google::protobuf::FileDescriptorSet& set);
    void Clear();

    std::shared_ptr<PbSchema> Schema() const { return _schema; }
    PbOptions options;

private:
    std::shared_ptr<PbSchema> _schema;
};

// The state pb's functions use now; the first is made when pb opens.
PbState& CurrentState(lua_State* L);
// Pushes the current state's table `name`, keyed by full type name: "hooks",
// "defaults" (the scripts' own defaults tables) or "built" (those built from
// the descriptors, for the options in force when they were built).
void PushStateTable(lua_State* L, const char* name);
// Forgets the current state's files, hooks and defaults (pb.clear()).
void ClearCurrentState(lua_State* L);
// Drops the built defaults tables, after an option that shapes them changed.
void ForgetBuiltDefaults(lua_State* L);
// pb.state([state | nil]) -> the state in use before the call.
int StateFunction(lua_State* L);

}  // namespace Vorn::Framework::Lua::Pb
