#pragma once

#include <string>
#include <string_view>

#include "base/Exceptions.h"

namespace Engine {

// A failed exchange with a remote server: the connection, the protocol, or a
// status the server answered with (StatusCode, 0 when there was none). Any thread.
class WebException : public Vorn::IOException {
public:
    explicit WebException(const std::string& message, long statusCode = 0)
        : Vorn::IOException(message), _statusCode(statusCode) {}
    long StatusCode() const { return _statusCode; }

    // The URI with any user name and password taken out, for logs and messages.
    static std::string SafeUri(std::string_view uri);

private:
    long _statusCode;
};

}  // namespace Engine
