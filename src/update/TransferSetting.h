#pragma once

#include <cstdint>
#include <mutex>
#include <string>

namespace Vorn::Framework {

// The values every transfer of this layer reads when it starts: FTP login,
// time-outs and the redirect bound. The application fills them from its
// settings before updating; nothing here writes them anywhere. Any thread (a
// transfer copies the record once, under the lock).
class TransferSetting {
public:
    struct Values {
        // Login handed to FTP servers by the download manager and the update runners.
        std::string ftpUserName = "Anonymous";
        std::string ftpPassword;
        // Password FtpHelper sends with the anonymous login (a conventional value).
        std::string anonymousPassword = "anonymous@";
        // Connect time-out, and the longest a transfer may stall without a byte.
        std::int64_t connectTimeoutMs = 10000;
        std::int64_t readWriteTimeoutMs = 10000;
        std::int64_t uploadTimeoutMs = 60000;
        long maxRedirects = 5;
    };

    static Values Get();
    static void Set(const Values& values);
    // Back to the defaults above (tests).
    static void Reset();

private:
    static std::mutex _lock;  // guards _values
    static Values _values;
};

}  // namespace Vorn::Framework
