#pragma once

// Registers every record of the game protocol that has a message identifier with
// the native-record path (ThriftMapping), bodies read by the bounded direct
// reader. Call once at start, on the main thread, before a ThriftSession runs;
// calling again changes nothing.
#include <memory>

namespace GameNetwork::Message {

class IdlProtocol;

void InstallThriftMapping();
// Also registers the records of the game's own .thrift files in `protocol`
// that have a message identifier, as IdlRecord values.
void InstallThriftMapping(std::shared_ptr<const IdlProtocol> protocol);

}  // namespace GameNetwork::Message
