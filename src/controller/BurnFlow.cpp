#include "AppDelegate.h"

namespace zt3 {

// Being written on the flows branch; replaced there.
void AppDelegate::burnGIF(QObject*) { }
void AppDelegate::startProgramming(const DeviceInfo&, const std::filesystem::path&, OrientationCompensation,
    const ScreenProfile&, std::optional<std::int64_t>)
{
}
void AppDelegate::updateProgress(const std::string&) { }
void AppDelegate::showAutoClosingSuccess(const QString&, const QString&) { }

} // namespace zt3
