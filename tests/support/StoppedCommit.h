#pragma once

#include "core/CommitJournal.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <functional>

namespace zt3::testing {

inline std::size_t commitStepToStopAt = 0;

// Runs `work` in a child process that ends at once, as a kill would end it, when its
// commit reaches `step` (see commitStepForTests): nothing after that step runs, no
// destructor, no clean-up. True when the child stopped there.
inline bool stoppedAtCommitStep(std::size_t step, const std::function<void()>& work)
{
    const pid_t child = ::fork();
    if (child == 0) {
        commitStepToStopAt = step;
        commitStepForTests = [](std::size_t reached) {
            if (reached == commitStepToStopAt)
                ::_exit(0);
        };
        try {
            work();
        } catch (...) {
        }
        ::_exit(1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace zt3::testing
