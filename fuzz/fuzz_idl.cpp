// A game's .thrift file as `vorn pack` and `vorn proto --idl` read it: refused
// with a FormatException or read, checked against the framework's protocol and
// written as Lua modules, never a crash.
#include <cstdint>
#include <string_view>

#include "base/Exceptions.h"
#include "protocol/IdlProtocol.h"
#include "protocol/IdlReader.h"
#include "protocol/LuaProtocolWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace GameNetwork::Message;
    const IdlDocument& framework = IdlProtocol::FrameworkDocument();
    try {
        IdlDocument game =
            IdlReader::Read(std::string_view(reinterpret_cast<const char*>(data), size),
                            "fuzz.thrift", {&framework});
        IdlProtocol protocol(framework, {std::move(game)});
        LuaProtocolWriter::Write(protocol);
    } catch (const Vorn::FormatException&) {
    }
    return 0;
}
