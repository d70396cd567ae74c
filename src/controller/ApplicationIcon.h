#pragma once

#include <QIcon>

namespace zt3 {

// The program's icon in every size installed beside it (share/icons/hicolor of the install
// or build tree), for window managers that take the icon from the window rather than from
// the desktop entry; the desktop theme's "zt3tool" when none is there.
QIcon applicationIcon();

} // namespace zt3
