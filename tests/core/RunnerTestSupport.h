#pragma once

#include "core/ProcessRunner.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cerrno>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// What the process runner's tests share.
namespace zt3::runnertest {

    // Every text handed to onOutput, in order, with the thread it came from.
    struct Recorder {
        std::mutex lock;
        std::vector<std::string> texts;
        std::vector<std::thread::id> threads;

        OutputCallback callback()
        {
            return [this](const std::string& text) {
                std::lock_guard guard(lock);
                texts.push_back(text);
                threads.push_back(std::this_thread::get_id());
            };
        }
    };

    inline ProcessResult runShell(const std::string& script, const OutputCallback& onOutput = {},
        const std::vector<std::string>& extra = {}, const std::optional<Environment>& environment = std::nullopt)
    {
        std::vector<std::string> arguments { "-c", script, "sh" };
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return runProcess("/bin/sh", arguments, environment, onOutput);
    }

    // Every child has been waited for: this test process has no child left at all.
    inline void expectNoChildLeft()
    {
        errno = 0;
        EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
        EXPECT_EQ(errno, ECHILD);
    }

} // namespace zt3::runnertest
