#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

namespace zt3 {

// The workbench's fixed colours, named by what they are used for: a paper-coloured
// ground, ink-coloured lines and type, and a few accents.
namespace Theme {
const QColor& background();      // the page, the boxes and ordinary buttons: paper
const QColor& foreground();      // lines, frames and type: ink
const QColor& emphasis();        // the note that must be read: red
const QColor& primaryAction();   // the burn button and the selection: blue
const QColor& accent();          // the choose button, the pop-up's strip, the highlighted choice: yellow
const QColor& onPrimaryAction(); // type on the primary action: white
const QColor& screenGround();    // the gadget's screen around a picture: black

// Platform colours in their light form.
const QColor& secondaryText();  // black at 50 % alpha
const QColor& disabledText();   // #555555: titles of disabled controls
const QColor& disabledAccent(); // #AAAAAA: strip of the disabled pop-up
const QColor& disabledFill();   // #D9D9D9: fill of disabled buttons
const QColor& disconnected();   // #FF3B30: no gadget
const QColor& connected();      // #34C759: a gadget ready to burn
const QColor& mismatched();     // #FF9500: a gadget of another screen
} // namespace Theme

// The system font (Noto Sans CJK SC for Chinese) and the fixed-pitch system font, by
// size in points and weight; one point is one device-independent pixel.
QFont systemFont(qreal pointSize, QFont::Weight weight);
QFont monospacedSystemFont(qreal pointSize, QFont::Weight weight);

// The fixed light palette: paper ground, ink type, blue selection.
QPalette lightPalette();

// Fusion with the fixed light palette for the whole application, whatever the desktop's
// theme, so that the window and its alerts always look the same.
void applyLightAppearance();

} // namespace zt3
