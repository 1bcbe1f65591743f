/*
 * Turns socket failures into SocketError values and those values into text. A failed call's errno
 * goes through SocketErrorFromErrno, and SocketErrorException passes the result to SocketErrorName
 * for its message, so EPIPE becomes ConnectionReset (10054) and then the text "ConnectionReset".
 * Both functions are plain switches without shared state, so they can run on any thread and in any
 * order.
 */
#include "network/NetworkExceptions.h"

#include <cerrno>

namespace Vorn::Framework::Network {

// Returns a string literal for every input, never null, so the caller may keep the pointer and
// must not free it.
const char* SocketErrorName(SocketError error) {
    switch (error) {
// The # operator makes the text from the enumerator's own spelling, so renaming an enumerator also
// changes the exception message built from it. An enumerator added to the enum needs its own NAME
// line, or it falls through to the return below the switch.
#define NAME(value)          \
    case SocketError::value: \
        return #value;
        NAME(Success)
        NAME(OperationAborted)
        NAME(Interrupted)
        NAME(AccessDenied)
        NAME(Fault)
        NAME(InvalidArgument)
        NAME(TooManyOpenSockets)
        NAME(WouldBlock)
        NAME(InProgress)
        NAME(AlreadyInProgress)
        NAME(NotSocket)
        NAME(DestinationAddressRequired)
        NAME(MessageSize)
        NAME(ProtocolType)
        NAME(ProtocolOption)
        NAME(ProtocolNotSupported)
        NAME(SocketNotSupported)
        NAME(OperationNotSupported)
        NAME(ProtocolFamilyNotSupported)
        NAME(AddressFamilyNotSupported)
        NAME(AddressAlreadyInUse)
        NAME(AddressNotAvailable)
        NAME(NetworkDown)
        NAME(NetworkUnreachable)
        NAME(NetworkReset)
        NAME(ConnectionAborted)
        NAME(ConnectionReset)
        NAME(NoBufferSpaceAvailable)
        NAME(IsConnected)
        NAME(NotConnected)
        NAME(Shutdown)
        NAME(TimedOut)
        NAME(ConnectionRefused)
        NAME(HostDown)
        NAME(HostUnreachable)
        NAME(TryAgain)
        NAME(NoRecovery)
        NAME(HostNotFound)
        NAME(NoData)
        NAME(SocketError)
#undef NAME
    }
    // Reached by a number cast to SocketError that matches no enumerator, such as 10000. The text
    // equals that of SocketError::SocketError (-1), so the name alone can't tell the two apart.
    return "SocketError";
}

// Several errno values may share one result, so the mapping can't be reversed. No case yields
// OperationAborted or the values 11001 to 11004.
SocketError SocketErrorFromErrno(int error) {
    switch (error) {
        case 0:
            return SocketError::Success;
        case EINTR:
            return SocketError::Interrupted;
        case EACCES:
        case EPERM:
            return SocketError::AccessDenied;
        case EFAULT:
            return SocketError::Fault;
        case EINVAL:
            return SocketError::InvalidArgument;
        case EMFILE:
        case ENFILE:
            return SocketError::TooManyOpenSockets;
        // On Linux EWOULDBLOCK has the same value as EAGAIN, so a second label for it would not
        // compile there.
        case EAGAIN:
            return SocketError::WouldBlock;
        case EINPROGRESS:
            return SocketError::InProgress;
        case EALREADY:
            return SocketError::AlreadyInProgress;
        // A descriptor that is not open (EBADF) is reported like one that is open but no socket.
        case ENOTSOCK:
        case EBADF:
            return SocketError::NotSocket;
        case EDESTADDRREQ:
            return SocketError::DestinationAddressRequired;
        case EMSGSIZE:
            return SocketError::MessageSize;
        case EPROTOTYPE:
            return SocketError::ProtocolType;
        case ENOPROTOOPT:
            return SocketError::ProtocolOption;
        case EPROTONOSUPPORT:
            return SocketError::ProtocolNotSupported;
        // POSIX does not define this code, nor EPFNOSUPPORT, ESHUTDOWN and EHOSTDOWN below, which
        // matters when porting.
        case ESOCKTNOSUPPORT:
            return SocketError::SocketNotSupported;
        case EOPNOTSUPP:
            return SocketError::OperationNotSupported;
        case EPFNOSUPPORT:
            return SocketError::ProtocolFamilyNotSupported;
        case EAFNOSUPPORT:
            return SocketError::AddressFamilyNotSupported;
        case EADDRINUSE:
            return SocketError::AddressAlreadyInUse;
        case EADDRNOTAVAIL:
            return SocketError::AddressNotAvailable;
        case ENETDOWN:
            return SocketError::NetworkDown;
        case ENETUNREACH:
            return SocketError::NetworkUnreachable;
        case ENETRESET:
            return SocketError::NetworkReset;
        case ECONNABORTED:
            return SocketError::ConnectionAborted;
        // EPIPE comes from writing to a connection already shut down for sending, so callers see
        // one value whether a send or a read noticed the loss.
        case ECONNRESET:
        case EPIPE:
            return SocketError::ConnectionReset;
        case ENOBUFS:
        case ENOMEM:
            return SocketError::NoBufferSpaceAvailable;
        case EISCONN:
            return SocketError::IsConnected;
        case ENOTCONN:
            return SocketError::NotConnected;
        case ESHUTDOWN:
            return SocketError::Shutdown;
        case ETIMEDOUT:
            return SocketError::TimedOut;
        case ECONNREFUSED:
            return SocketError::ConnectionRefused;
        case EHOSTDOWN:
            return SocketError::HostDown;
        case EHOSTUNREACH:
            return SocketError::HostUnreachable;
        // The unmatched errno is not kept; a caller that needs the number must save it first.
        default:
            return SocketError::SocketError;
    }
}

}  // namespace Vorn::Framework::Network
