#pragma once

#include "base/Exceptions.h"

// Failures of the byte buffers.
namespace Vorn::Core {

// A fixed-width read found fewer bytes than it needs; nothing was consumed.
class BufferOutOfRangeException : public ApplicationException {
public:
    BufferOutOfRangeException()
        : ApplicationException(
              "Exception of type 'Vorn.Core.BufferOutOfRangeException' was thrown.") {}
};

// Kept for callers that name it; no buffer operation raises it.
class NoBufferException : public ApplicationException {
public:
    NoBufferException()
        : ApplicationException("Exception of type 'Vorn.Core.NoBufferException' was thrown.") {}
};

}  // namespace Vorn::Core
