/*
 * Picks the rectangle of a picture that fills the screen: a base of the screen's aspect, shrunk by
 * the zoom around the focus point, then shifted back within bounds.
 */
#include "Framing.h"

#include <algorithm>

namespace zt3 {

bool keepsDefaultGeometry(const Framing& framing)
{
    const Framing plain;
    return framing.scale == plain.scale && framing.fit == plain.fit && framing.zoom == plain.zoom
        && framing.focusX == plain.focusX && framing.focusY == plain.focusY;
}

namespace {
    // The least move that puts [start, start + length) inside [low, high).
    double movedInside(double start, double length, double low, double high)
    {
        // When the length exceeds the room, the max makes the upper bound low, so the window
        // starts at low: start 30, length 150 in [0, 100) gives 0.
        return std::clamp(start, low, std::max(low, high - length));
    }
}

CropWindow cropWindow(double width, double height, const Framing& framing, const ScreenProfile& profile)
{
    const double aspect = static_cast<double>(profile.width) / profile.height;
    const bool widerThanScreen = width >= height * aspect;
    // Cover keeps the picture's shorter side (relative to the screen), contain its longer one.
    const bool keepHeight = (framing.fit == Fit::cover) == widerThanScreen;
    CropWindow base;
    base.height = keepHeight ? height : width / aspect;
    base.width = base.height * aspect;
    base.x = (width - base.width) / 2;
    base.y = (height - base.height) / 2;

    // Clamping keeps the window never larger than the base.
    const double zoom = std::clamp(framing.zoom, 1.0, maximumZoom);
    CropWindow window;
    window.width = base.width / zoom;
    window.height = base.height / zoom;
    const double left = framing.focusX * width - window.width / 2;
    const double top = framing.focusY * height - window.height / 2;
    if (framing.fit == Fit::cover) {
        window.x = movedInside(left, window.width, 0, width);
        window.y = movedInside(top, window.height, 0, height);
    } else {
        window.x = movedInside(left, window.width, base.x, base.x + base.width);
        window.y = movedInside(top, window.height, base.y, base.y + base.height);
    }
    return window;
}

} // namespace zt3
