#pragma once

#include <QSize>

namespace zt3 {

// The size of a window that shows a page of fixed size `page` on a screen whose free room
// for the window's content (the available area less the window's frame) is `room`: the
// page's own size when it fits; otherwise as much as fits, the page then scrolling, with
// room for the scroll bar (`bar` thick) that each cut direction brings. A large font
// setting that scales the whole window thus never pushes it off the screen.
QSize fittedWindowSize(QSize page, QSize room, int bar);

} // namespace zt3
