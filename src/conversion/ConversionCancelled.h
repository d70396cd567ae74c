#pragma once

#include "core/AppError.h"

#include <stop_token>

namespace zt3 {

// Thrown by a conversion whose stop was requested: what it made is gone, and nothing
// went wrong that the user has to be told about.
class ConversionCancelled : public AppError {
public:
    ConversionCancelled()
        : AppError(ErrorKind::conversionCancelled)
    {
    }
};

// Throws ConversionCancelled once a stop is requested.
inline void throwIfStopped(const std::stop_token& stop)
{
    if (stop.stop_requested())
        throw ConversionCancelled();
}

} // namespace zt3
