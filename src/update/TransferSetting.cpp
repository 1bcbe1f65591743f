/*
 * Guards one shared settings record with a mutex and hands out whole copies, so a later Set does
 * not alter a copy already taken.
 */
#include "update/TransferSetting.h"

namespace Vorn::Framework {

std::mutex TransferSetting::_lock;
TransferSetting::Values TransferSetting::_values;

TransferSetting::Values TransferSetting::Get() {
    std::lock_guard lock(_lock);
    return _values;
}

void TransferSetting::Set(const Values& values) {
    std::lock_guard lock(_lock);
    _values = values;
}

Engine::CurlEasy::Policy TransferSetting::Values::Policy(std::int64_t maxBodyBytes) const {
    Engine::CurlEasy::Policy policy;
    policy.protocols = "http,https,ftp,ftps";
    policy.maxRedirects = maxRedirects;
    policy.connectTimeoutMs = connectTimeoutMs;
    policy.stallTimeoutMs = readWriteTimeoutMs;
    policy.maxBodyBytes = maxBodyBytes;
    return policy;
}

void TransferSetting::Reset() {
    // Set takes the lock itself; holding it here as well would deadlock, as std::mutex is not
    // recursive.
    Set(Values{});
}

}  // namespace Vorn::Framework
