#pragma once

namespace zt3 {

// While it lives, whatever the process writes to standard error (an image library's
// "libpng error: ...", say) goes to an anonymous memory file instead; when it goes,
// standard error is put back and the end of what was written is sent to the system log,
// one line each. For the command line, whose standard error is its answer to its caller:
// one "error: ..." line and nothing else.
class StandardErrorToLog {
public:
    StandardErrorToLog();
    ~StandardErrorToLog();
    StandardErrorToLog(const StandardErrorToLog&) = delete;
    StandardErrorToLog& operator=(const StandardErrorToLog&) = delete;

private:
    int saved_ = -1;
    int capture_ = -1;
};

} // namespace zt3
