/*
 * Finds a program to run: candidatesThenSearchPath lists the given candidates followed by the
 * program in each absolute folder of a colon-separated list, and firstExecutable picks the first
 * entry that is a regular file this user may execute.
 */
#include "ExecutableSearch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace zt3 {

bool isExecutableFile(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::optional<std::string> firstExecutable(const std::vector<std::string>& candidates)
{
    for (const auto& candidate : candidates)
        if (isExecutableFile(candidate))
            return candidate;
    return std::nullopt;
}

std::vector<std::string> candidatesThenSearchPath(
    std::vector<std::string> candidates, const std::string& program, const std::string& searchPath)
{
    // The bound is inclusive so that a trailing colon still gives its empty entry; for
    // "/usr/bin::bin" the entries "/usr/bin", "" and "bin" are visited and only the first is kept.
    for (std::size_t start = 0; start <= searchPath.size();) {
        const auto end = std::min(searchPath.find(':', start), searchPath.size());
        const std::string folder = searchPath.substr(start, end - start);
        if (!folder.empty() && folder.front() == '/')
            candidates.push_back((std::filesystem::path(folder) / program).string());
        start = end + 1;
    }
    return candidates;
}

} // namespace zt3
