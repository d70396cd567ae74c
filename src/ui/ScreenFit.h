#pragma once

#include <QSize>

namespace zt3 {

// The size a window opens at on a screen whose free room for the window's content (the
// available area less the window's frame) is `room`: its designed size `designed` where
// that fits, else as much of it as fits. The page inside rearranges itself to the width it
// gets and scrolls down where it is still too tall, so a large font setting that scales
// the whole window never pushes it off the screen.
QSize openingWindowSize(QSize designed, QSize room);

// The smallest whole enlargement of the preview that is also a whole number of the
// screen's device pixels at `devicePixelRatio` (2 at 1.5, 4 at 1.25): every enlargement
// of the preview is a multiple of it, so that each of the gadget's pixels stays a square
// block of device pixels. 1 where no small one exists.
int sharpScaleStep(double devicePixelRatio);

} // namespace zt3
