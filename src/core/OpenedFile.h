#pragma once

#include <filesystem>

namespace zt3 {

// Owns an open descriptor and closes it when it goes.
class OpenedFile {
public:
    explicit OpenedFile(int fd)
        : fd_(fd)
    {
    }
    ~OpenedFile();
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// The name under which this process reaches the very file open as `fd`: opening it
// opens that file again even when its path now names another one.
std::filesystem::path descriptorPath(int fd);

} // namespace zt3
