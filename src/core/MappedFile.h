#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace zt3 {

// An open file's bytes mapped into memory, as they are when it is made. The mapping
// outlives the descriptor and the file's name: a file removed once mapped stays readable
// here until the last holder lets go, and its pages stay the file's, not the process's
// own memory, except those changed here: changes are private, never written to the file.
// A failure is a platform error.
class MappedFile {
public:
    explicit MappedFile(int fd);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    std::span<const std::uint8_t> bytes() const { return { data_, size_ }; }
    std::span<std::uint8_t> bytes() { return { data_, size_ }; }

private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace zt3
