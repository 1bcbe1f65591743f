#pragma once

#include <cstdint>
#include <string>

#include "base/Exceptions.h"

// Failures of the socket sessions.
namespace Vorn::Framework::Network {

// The values a socket failure is told by (the numbers are those peers and logs
// of the original platform use).
enum class SocketError : int32_t {
    Success = 0,
    OperationAborted = 995,
    Interrupted = 10004,
    AccessDenied = 10013,
    Fault = 10014,
    InvalidArgument = 10022,
    TooManyOpenSockets = 10024,
    WouldBlock = 10035,
    InProgress = 10036,
    AlreadyInProgress = 10037,
    NotSocket = 10038,
    DestinationAddressRequired = 10039,
    MessageSize = 10040,
    ProtocolType = 10041,
    ProtocolOption = 10042,
    ProtocolNotSupported = 10043,
    SocketNotSupported = 10044,
    OperationNotSupported = 10045,
    ProtocolFamilyNotSupported = 10046,
    AddressFamilyNotSupported = 10047,
    AddressAlreadyInUse = 10048,
    AddressNotAvailable = 10049,
    NetworkDown = 10050,
    NetworkUnreachable = 10051,
    NetworkReset = 10052,
    ConnectionAborted = 10053,
    ConnectionReset = 10054,
    NoBufferSpaceAvailable = 10055,
    IsConnected = 10056,
    NotConnected = 10057,
    Shutdown = 10058,
    TimedOut = 10060,
    ConnectionRefused = 10061,
    HostDown = 10064,
    HostUnreachable = 10065,
    TryAgain = 11002,
    NoRecovery = 11003,
    HostNotFound = 11001,
    NoData = 11004,
    SocketError = -1,
};

const char* SocketErrorName(SocketError error);
// The value of an errno from a socket call.
SocketError SocketErrorFromErrno(int error);

// Connect while a session is not disconnected.
class AlreadyConnectException : public ApplicationException {
public:
    AlreadyConnectException()
        : ApplicationException(
              "Exception of type 'Vorn.Framework.Network.AlreadyConnectException' was thrown.") {}
};

// A send asked of a session that is not connected.
class SessionDisconnectException : public ApplicationException {
public:
    SessionDisconnectException()
        : ApplicationException(
              "Exception of type 'Vorn.Framework.Network.SessionDisconnectException' was thrown.") {
    }
};

// A session failure told by its message (an unusable frame, the server closing).
class SessionException : public ApplicationException {
public:
    explicit SessionException(const std::string& msg) : ApplicationException(msg) {}
};

// A failed socket call; the message is the error's name.
class SocketErrorException : public ApplicationException {
public:
    explicit SocketErrorException(SocketError socketError)
        : ApplicationException(SocketErrorName(socketError)), _SocketError(socketError) {}
    SocketError GetSocketError() const { return _SocketError; }

private:
    SocketError _SocketError;
};

#define VORN_NETWORK_EXCEPTION(Name)                                                  \
    class Name : public ApplicationException {                                        \
    public:                                                                           \
        Name()                                                                        \
            : ApplicationException("Exception of type 'Vorn.Framework.Network." #Name \
                                   "' was thrown.") {}                                \
    };

// Kept for callers that name them; nothing raises them.
VORN_NETWORK_EXCEPTION(AlreadyDisconnectException)
VORN_NETWORK_EXCEPTION(RepetitiveRegisterException)
VORN_NETWORK_EXCEPTION(InexistenceException)
VORN_NETWORK_EXCEPTION(InvalidBodyException)

#undef VORN_NETWORK_EXCEPTION

}  // namespace Vorn::Framework::Network
