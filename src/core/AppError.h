#pragma once

#include <stdexcept>
#include <string>

namespace zt3 {

// The program's own error. Its description (what()) is exactly the message the user
// sees, with nothing added. Platform failures travel as std::system_error or
// std::filesystem::filesystem_error with the platform's own text.
class AppError : public std::runtime_error {
public:
    explicit AppError(const std::string& message)
        : std::runtime_error(message)
    {
    }
    std::string message() const { return what(); }
};

} // namespace zt3
