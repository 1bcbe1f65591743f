#pragma once

#include <unistd.h>

#include <utility>

// Sole owner of a file descriptor (socket, epoll, eventfd); closes it when it
// goes. Used by the development server and its test clients. One thread at a time.
namespace Vorn::Tools {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : _fd(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(UniqueFd&& other) noexcept : _fd(std::exchange(other._fd, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            Reset();
            _fd = std::exchange(other._fd, -1);
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int Get() const { return _fd; }
    bool Valid() const { return _fd >= 0; }
    void Reset() {
        if (_fd >= 0)
            ::close(_fd);
        _fd = -1;
    }

private:
    int _fd = -1;
};

}  // namespace Vorn::Tools
