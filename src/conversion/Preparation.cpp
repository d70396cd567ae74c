#include "Preparation.h"

#include "AppError.h"

namespace zt3 {

// Being written on the media branch; replaced there.
GIFInfo prepareMediaFiles(const std::filesystem::path&, const std::filesystem::path&, const std::filesystem::path&,
    const std::string&, const ScreenProfile&)
{
    throw AppError("素材转换尚未接入。");
}

} // namespace zt3
