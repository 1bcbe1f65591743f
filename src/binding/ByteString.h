#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Vorn::Script::Binding {

// Bytes that cross to scripts as one Lua string (embedded zeros kept), as
// network bodies and file contents do. A plain value; any thread.
class ByteString {
public:
    ByteString() = default;
    explicit ByteString(std::string bytes) : _bytes(std::move(bytes)) {}
    ByteString(const void* data, std::size_t size) : _bytes(static_cast<const char*>(data), size) {}
    explicit ByteString(std::span<const std::uint8_t> bytes)
        : _bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size()) {}

    const char* data() const { return _bytes.data(); }
    std::size_t size() const { return _bytes.size(); }
    bool empty() const { return _bytes.empty(); }
    std::string_view view() const { return _bytes; }
    const std::string& str() const { return _bytes; }
    std::vector<std::uint8_t> ToVector() const { return {_bytes.begin(), _bytes.end()}; }
    bool operator==(const ByteString&) const = default;

private:
    std::string _bytes;
};

}  // namespace Vorn::Script::Binding
