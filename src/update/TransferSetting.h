#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "engine/CurlEasy.h"

namespace Vorn::Framework {

// The values every transfer of this layer reads when it starts: FTP login,
// time-outs, the redirect bound and the size bounds. The application fills them from its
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
        // The update list ("MD5Version.xml") is refused past this many bytes.
        std::int64_t maxVersionListBytes = 4 * 1024 * 1024;
        // A download the list gives no size for is stopped past this many bytes.
        std::int64_t maxDownloadBytes = 512LL * 1024 * 1024;
        // Bodies kept in memory (blocking downloads, upload answers, FTP
        // listings and byte downloads) are refused past this many bytes.
        std::int64_t maxMemoryBodyBytes = 64 * 1024 * 1024;

        // The transfer rules these values give: HTTP(S) and FTP(S), the
        // connect and stall bounds, and `maxBodyBytes` (-1: none).
        Engine::CurlEasy::Policy Policy(std::int64_t maxBodyBytes) const;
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
