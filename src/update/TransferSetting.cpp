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

void TransferSetting::Reset() {
    Set(Values{});
}

}  // namespace Vorn::Framework
