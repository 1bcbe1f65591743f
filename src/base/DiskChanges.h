#pragma once

#include <atomic>
#include <cstdint>

// A count of the changes this program has made on disk: files created, replaced
// or removed, folders made or removed. Whatever changes the disk notes it, from
// any thread, once the change is done; a cache of what is on disk keeps the
// count it was filled at and starts over when the count has moved.
namespace Vorn {

class DiskChanges {
public:
    static void Note() noexcept { _count.fetch_add(1, std::memory_order_acq_rel); }
    static std::uint64_t Count() noexcept { return _count.load(std::memory_order_acquire); }

private:
    static inline std::atomic<std::uint64_t> _count{0};
};

}  // namespace Vorn
