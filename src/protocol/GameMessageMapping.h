#pragma once

// Registers every record of the game protocol that has a message identifier with
// the native-record path (ThriftMapping), bodies read by the bounded direct
// reader. Call once at start, on the main thread, before a ThriftSession runs;
// calling again changes nothing.
namespace GameNetwork::Message {

void InstallThriftMapping();

}  // namespace GameNetwork::Message
