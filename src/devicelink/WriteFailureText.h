#pragma once

#include "WriteOutcome.h"

#include <string>

namespace zt3 {

// A failed burn as the failure alert tells it, in Chinese.
struct FailureAlertParts {
    std::string headline; // what went wrong, in the user's words
    std::string gadget; // what the gadget holds now
    std::string nextStep; // what to do
    std::string details; // the tool's own lines, behind "显示详细信息"
    std::string phase; // the short form that the phase line keeps until the next action
};

FailureAlertParts failureAlertParts(const WriteFailure& failure);

// The alert's text in one piece: headline, the gadget's state and the next step, then the
// tool's lines after an empty line.
std::string failureMessage(const FailureAlertParts& parts);

// "SIGSEGV" and the like; the number when the signal has no name.
std::string signalName(int signal);

} // namespace zt3
