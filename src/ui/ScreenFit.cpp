#include "ScreenFit.h"

#include <algorithm>

namespace zt3 {

QSize fittedWindowSize(QSize page, QSize room, int bar)
{
    bool scrollsAcross = page.width() > room.width();
    bool scrollsDown = page.height() > room.height();
    // A scroll bar in one direction takes room from the other, which may then have to
    // scroll as well.
    scrollsAcross = scrollsAcross || (scrollsDown && page.width() + bar > room.width());
    scrollsDown = scrollsDown || (scrollsAcross && page.height() + bar > room.height());
    const int width = page.width() + (scrollsDown ? bar : 0);
    const int height = page.height() + (scrollsAcross ? bar : 0);
    return { std::min(width, std::max(room.width(), 1)), std::min(height, std::max(room.height(), 1)) };
}

} // namespace zt3
