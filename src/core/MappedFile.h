#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace zt3 {

// An open file's bytes mapped read-only into memory, as they are when it is made. The
// mapping outlives the descriptor and the file's name: a file removed once mapped stays
// readable here until the last holder lets go, and its pages stay on disk, not in the
// process's own memory. A failure is a platform error.
class MappedFile {
public:
    explicit MappedFile(int fd);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    std::span<const std::uint8_t> bytes() const { return { data_, size_ }; }

private:
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace zt3
