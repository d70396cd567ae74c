#pragma once

#include "core/ScreenProfile.h"

#include <QImage>
#include <QList>

#include <string>

namespace zt3 {

// The frames of a raw animation image (RGB565, high byte first) as pictures, in the
// gadget's own colours widened to eight bits the way the preview GIFs store them, so that
// the preview shows exactly what the files hold. Safe off the main thread. An image of the
// wrong length gives no frames.
QList<QImage> screenImages(const std::string& rgb565, const ScreenProfile& profile);

} // namespace zt3
