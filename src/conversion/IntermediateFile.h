#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zt3 {

// Every intermediate's name starts so, whatever the step; what a killed step left behind
// is found by it.
inline constexpr std::string_view intermediateNamePrefix = ".zt3-";

// A hidden file that one conversion step makes for itself in `folder`. It is created
// exclusively (O_EXCL) under a short random name, so it never takes the place of a
// file that was there, fits beside a caller's name of any length, and is never one of
// `avoid` (the step's own outputs, which may not exist yet). Removed when it goes out
// of scope. Failures are platform errors naming the folder.
class IntermediateFile {
public:
    IntermediateFile(const std::filesystem::path& folder, std::string_view suffix,
        const std::vector<std::filesystem::path>& avoid);
    // One in memory instead, under no name: for data read back at once, whose dirty pages
    // in a folder would slow every later flush of the outputs there. A child reaches it as
    // /proc/self/fd/N once given the descriptor (ProcessOptions::sharedDescriptors).
    struct InMemory { };
    IntermediateFile(InMemory, std::string_view purpose);
    ~IntermediateFile();
    IntermediateFile(const IntermediateFile&) = delete;
    IntermediateFile& operator=(const IntermediateFile&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Open for reading and writing; ffmpeg's writes through the path land in this file.
    int fd() const { return fd_; }
    // Writes `bytes` at the file's current end; a failure is a platform error naming it.
    void append(std::string_view bytes);
    // Its size now, and `count` bytes of it from `offset` on, which the caller has found
    // to be there; failures are platform errors naming it.
    std::uint64_t size() const;
    void readAt(std::uint64_t offset, void* buffer, std::size_t count) const;
    // What ffmpeg is given: the file protocol, so that no character of the name is
    // read as a pattern or an option.
    std::string ffmpegURL() const { return "file:" + path_.string(); }

private:
    std::filesystem::path path_;
    int fd_ = -1;
    bool named_ = true; // removed by name when it goes
};

} // namespace zt3
