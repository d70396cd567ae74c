#pragma once

#include "Workbench.h"

#include <exception>

namespace zt3 {

// Background jobs catch whatever their steps throw and hand it to the main thread as
// it was, so that fail() sees the platform's error or the AppError unchanged.
inline void failWith(Workbench& controller, const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        controller.fail(failure);
    }
}

} // namespace zt3
