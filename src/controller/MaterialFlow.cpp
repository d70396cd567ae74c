#include "AppDelegate.h"

namespace zt3 {

// Being written on the flows branch; replaced there.
void AppDelegate::chooseGIF(QObject*) { }
void AppDelegate::orientationChanged(QObject*) { }
void AppDelegate::applyPreviewOrientation() { }

} // namespace zt3
