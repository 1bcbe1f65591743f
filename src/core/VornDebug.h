#pragma once

#include <string>

// The framework's assertion: a failed check raises VornAssertException, which
// callers may catch like any framework failure. Any thread.
namespace Vorn {

class VornDebug {
public:
    static void Assert(bool condition);
    static void Assert(bool condition, const std::string& msg);
};

}  // namespace Vorn
