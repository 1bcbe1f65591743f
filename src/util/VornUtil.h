#pragma once

#include <cstddef>
#include <vector>

// Helpers on enumerations and lists shared by the framework. Only the list
// helper lives here so far; it needs no library of its own. Any thread.
namespace Vorn {

class VornUtil {
public:
    // Removes every entry equal to an earlier one, keeping the first: walks from
    // the last entry down to the second, comparing each with all before it.
    template <class List>
    static void StripRepeat(List& list) {
        for (std::size_t i = list.size(); i-- > 1;) {
            for (std::size_t j = 0; j < i; ++j) {
                if (list[j] == list[i]) {
                    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                    break;
                }
            }
        }
    }
};

}  // namespace Vorn
