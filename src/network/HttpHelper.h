#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <string>

#include "base/Delegate.h"

namespace Vorn::Framework::Network {

// The name of an HTTP status as logs show it ("OK", "NotFound", "Found"); the
// number for a status without a name.
std::string HttpStatusName(int64_t status);

// One download in progress: the piece buffer, the local file and the status of
// the response. Pool thread only.
struct WebReqState {
    static constexpr int BufferSize = 1024;

    std::array<uint8_t, BufferSize> Buffer{};
    std::ofstream fs;
    int64_t WebResponse = 0;  // the status of the response
};

// Checks whether a URL answers 200, and downloads one URL into one local file,
// blocking or in the background. Only http and https URLs are fetched.
// CheckPathState and SyncDownLoad block the calling thread; AsyDownLoad calls
// its completion on a pool thread, and the caller hands the result to the main
// thread itself.
class HttpHelper {
public:
    using CompleteFunction = Delegate<void(bool, const std::string&)>;

    HttpHelper(std::string localPath, std::string remoteUrl, std::string tag,
               CompleteFunction nextFunc);

    // True when a GET of url (no redirects, 5 s at most) answers 200.
    static bool CheckPathState(const std::string& url);
    // Starts the download and returns at once; completeFunction(success, tag)
    // follows on a pool thread.
    void AsyDownLoad();
    // Downloads and returns whether it worked, after completeFunction(result, tag).
    bool SyncDownLoad();

    std::string path;
    std::string httpUrl;
    std::string tag;
    CompleteFunction completeFunction;
};

}  // namespace Vorn::Framework::Network
