#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/IdlDocument.h"

// Reads a .thrift file of the subset the game protocol uses: namespaces,
// includes of the framework's own file, enumerations, structs, typedefs,
// constants, lists, sets and maps, required and optional fields, default
// values, annotations and comments. The text comes from outside (a game's
// folder), so it is bounded and anything else is refused with a
// Vorn::FormatException "FILE:LINE: what is wrong". Any thread.
namespace GameNetwork::Message {

struct IdlLimits {
    std::size_t maxBytes = 1024 * 1024;
    // Types within types (list<map<i32, list<...>>>) and values within values.
    int maxNesting = 16;
};

class IdlReader {
public:
    // The file name that an include must name: the framework's own protocol.
    static constexpr const char* FRAMEWORK_FILE = "game.thrift";

    // Reads `text`, named `file` in messages. `includable` are the documents
    // an include may name (by the file name of their `file`); their types are
    // referred to as "<stem>.<Name>", as in Thrift.
    static IdlDocument Read(std::string_view text, const std::string& file,
                            const std::vector<const IdlDocument*>& includable = {},
                            IdlLimits limits = {});
    // Reads the file at `path`, named by `path` in messages.
    static IdlDocument ReadFile(const std::string& path,
                                const std::vector<const IdlDocument*>& includable = {},
                                IdlLimits limits = {});
};

}  // namespace GameNetwork::Message
