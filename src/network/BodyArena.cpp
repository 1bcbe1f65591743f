#include "network/BodyArena.h"

namespace Vorn::Framework::Network {

uint8_t* BodyArena::AppendUninitialised(std::size_t count) {
    std::size_t begin = _bytes.size();
    // resize value-initialises the new bytes; growing by doubling keeps that
    // amortised, and a cleared arena reuses its block without reallocating.
    _bytes.resize(begin + count);
    _ends.push_back(begin + count);
    return _bytes.data() + begin;
}

void BodyArena::AppendAll(const BodyArena& other) {
    std::size_t base = _bytes.size();
    _bytes.insert(_bytes.end(), other._bytes.begin(), other._bytes.end());
    _ends.reserve(_ends.size() + other._ends.size());
    for (std::size_t end : other._ends)
        _ends.push_back(base + end);
}

void BodyArena::Clear() {
    _bytes.clear();
    _ends.clear();
}

void BodyArena::Swap(BodyArena& other) noexcept {
    _bytes.swap(other._bytes);
    _ends.swap(other._ends);
}

}  // namespace Vorn::Framework::Network
