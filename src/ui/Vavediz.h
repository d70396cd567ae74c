#pragma once

#include <QColor>
#include <QFont>

namespace zt3 {

// The workbench's fixed palette: paper ground, ink lines and type, three accents.
namespace Vavediz {
const QColor& paper();
const QColor& ink();
const QColor& red();
const QColor& blue();
const QColor& yellow();

// Platform colours in their light form.
const QColor& secondaryLabel(); // black at 50 % alpha
const QColor& white();
const QColor& black();
const QColor& darkGray();     // #555555: titles of disabled controls
const QColor& lightGray();    // #AAAAAA: strip of the disabled pop-up
const QColor& disabledFill(); // #D9D9D9: fill of disabled buttons
const QColor& systemRed();    // #FF3B30
const QColor& systemGreen();  // #34C759
const QColor& systemOrange(); // #FF9500
} // namespace Vavediz

// The system font (Noto Sans CJK SC for Chinese) and the fixed-pitch system font, by
// size in points and weight; one point is one device-independent pixel.
QFont systemFont(qreal pointSize, QFont::Weight weight);
QFont monospacedSystemFont(qreal pointSize, QFont::Weight weight);

} // namespace zt3
