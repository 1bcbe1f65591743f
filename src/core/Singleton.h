#pragma once

#include <atomic>

#include "base/Exceptions.h"

namespace Vorn {

// A plain object made on first use that lives for the process. T derives from
// Singleton<T> and has a constructor without arguments; constructing a T
// directly once the instance exists raises.
template <class T>
class Singleton {
public:
    static T& Instance() {
        // Function-local static: made once even when first read from two threads.
        static T& instance = Make();
        return instance;
    }

protected:
    Singleton() {
        if (_instance.load() != nullptr) {
            throw ApplicationException(
                "You have tried to create a new singleton class where you should have instanced "
                "it. "
                "Replace your \"new class()\" with \"class.Instance\"");
        }
    }

private:
    static T& Make() {
        static T object;
        _instance.store(&object);
        return object;
    }

    static inline std::atomic<T*> _instance{nullptr};
};

}  // namespace Vorn
