/*
 * Finds structs and enumerations by exact name with a linear search, returning a pointer into the
 * document's vectors, or nullptr when nothing matches.
 */
#include "protocol/IdlDocument.h"

namespace GameNetwork::Message {

const IdlStruct* IdlDocument::FindStruct(const std::string& name) const {
    for (const auto& s : structs) {
        if (s.name == name)
            return &s;
    }
    return nullptr;
}

const IdlEnum* IdlDocument::FindEnum(const std::string& name) const {
    for (const auto& e : enums) {
        if (e.name == name)
            return &e;
    }
    return nullptr;
}

}  // namespace GameNetwork::Message
