#pragma once

#include <functional>
#include <utility>

// A callback carried together with the extra value it is to be called with, so a
// caller can hand both around as one value. Used on the thread that calls Invoke.
namespace Vorn {

template <class... Types>
struct ActionExtra;

template <class TExtra>
struct ActionExtra<TExtra> {
    std::function<void(TExtra)> Dele;
    TExtra Extra{};

    ActionExtra() = default;
    ActionExtra(std::function<void(TExtra)> dele, TExtra extra)
        : Dele(std::move(dele)), Extra(std::move(extra)) {}

    void Invoke() const { Dele(Extra); }
};

template <class TData, class TExtra>
struct ActionExtra<TData, TExtra> {
    std::function<void(TData, TExtra)> Dele;
    TExtra Extra{};

    ActionExtra() = default;
    ActionExtra(std::function<void(TData, TExtra)> dele, TExtra extra)
        : Dele(std::move(dele)), Extra(std::move(extra)) {}

    void Invoke(TData data) const { Dele(std::move(data), Extra); }
};

}  // namespace Vorn
