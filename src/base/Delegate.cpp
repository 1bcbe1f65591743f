#include "base/Delegate.h"

namespace Vorn {

DelegateIdentity DelegateIdentity::Unique() {
    // Each unique identity names a distinct address-sized counter value with a
    // target no real object can have.
    static std::atomic<std::uint64_t> counter{0};
    static const char uniqueTarget = 0;
    return Of(&uniqueTarget, counter.fetch_add(1) + 1);
}

}  // namespace Vorn
