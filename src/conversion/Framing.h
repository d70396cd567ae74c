#pragma once

#include "FramePalette.h"
#include "core/ScreenProfile.h"

namespace zt3 {

// How the picture is scaled onto the screen: nearest-neighbour keeps pixel art crisp;
// smooth filters out what the screen cannot show (Lanczos), for photos.
enum class ScaleFilter { nearest, smooth };

// Cover fills the screen and cuts off what sticks out; contain shows the whole picture
// with bars of the background colour.
enum class Fit { cover, contain };

// Everything the user chooses about how a picture lands on the screen. The default is the
// centred cover-crop with nearest-neighbour scaling, no dithering, over black.
struct Framing {
    ScaleFilter scale = ScaleFilter::nearest;
    bool dither = false; // ordered dithering to RGB565 instead of plain rounding
    Fit fit = Fit::cover;
    RGB8 background { 0, 0, 0 }; // under transparent parts, and the bars of `contain`
    double zoom = 1.0;           // 1 to maximumZoom
    double focusX = 0.5;         // the point the window is centred on, 0 to 1 of the width
    double focusY = 0.5;         // and of the height

    bool operator==(const Framing&) const = default;
};

inline constexpr double maximumZoom = 8.0;

// Whether `framing` puts the picture on the screen the way the plain conversion does:
// nearest-neighbour, cover, no zoom, centred (background and dithering aside).
bool keepsDefaultGeometry(const Framing& framing);

// A rectangle in picture pixels; it may reach outside the picture (the bars of `contain`).
struct CropWindow {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// The part of a width x height picture that fills the screen. The base rectangle has the
// screen's aspect: the largest one inside the picture (cover) or the smallest one holding
// it (contain), centred. The window is the base divided by the zoom, centred on
// (focusX * width, focusY * height), then moved the least needed to lie inside the
// picture (cover) or inside the base (contain).
CropWindow cropWindow(double width, double height, const Framing& framing, const ScreenProfile& profile);

} // namespace zt3
