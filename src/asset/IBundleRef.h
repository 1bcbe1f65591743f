#pragma once

#include <string>

namespace Vorn::Framework::Asset {

// A loaded bundle's count of holders. Main thread only.
class IBundleRef {
public:
    virtual ~IBundleRef() = default;
    virtual void Retain() = 0;
    virtual void Release() = 0;
    virtual const std::string& BundleName() const = 0;
};

}  // namespace Vorn::Framework::Asset
