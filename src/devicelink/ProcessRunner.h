#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zt3 {

struct ProcessResult {
    int status = 0;     // exit status, or the signal number when the child was killed
    std::string output; // standard output and standard error as they arrived, UTF-8
};

using OutputCallback = std::function<void(const std::string&)>;
using Environment = std::map<std::string, std::string>;

// Runs a program to completion, without a shell, and collects its standard output
// and standard error as one text. While the child runs, `onOutput` receives the whole
// text so far after each read; after the child has exited, one last call carries only
// what arrived after the last read. Throws a platform error naming the path when the
// program cannot be started; a non-zero status is returned, not thrown.
ProcessResult runProcess(const std::string& executable, const std::vector<std::string>& arguments,
    const std::optional<Environment>& environment = std::nullopt, const OutputCallback& onOutput = {});

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUTF8(std::string_view bytes);

} // namespace zt3
