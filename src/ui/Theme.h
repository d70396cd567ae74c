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
const QColor& emphasis();        // red, for what must stand out (4.96:1 on paper)
const QColor& primaryAction();   // the burn button and the selection: blue
const QColor& accent();          // the choose button, the pop-up's strip, the highlighted choice: yellow
const QColor& onPrimaryAction(); // type on the primary action: white
const QColor& screenGround();    // the gadget's screen around a picture: black

// Platform colours in their light form, each type colour darkened, in its own hue, until it
// reads at 4.5:1 on paper (WCAG 2.1 AA), the edges of disabled controls at 3:1. Was -> now,
// with the ratio on paper:
const QColor& secondaryText();  // black at 50 % (seen #7B7872, 3.87:1) -> #686661 (5.04:1): hints, notes, footer
const QColor& disabledText();   // #555555 on grey #D9D9D9 -> #686661 on paper (5.04:1): titles of disabled controls
const QColor& disabledEdge();   // ink -> #8A867E (3.19:1): frames, dividers and arrows of disabled controls
const QColor& disconnected();   // #FF3B30 (3.12:1) -> #CE0B00 (5.03:1): no gadget
const QColor& connected();      // #34C759 (1.95:1) -> #1E7434 (5.12:1): a gadget ready to burn
const QColor& mismatched();     // #FF9500 (1.93:1) -> #945600 (5.14:1): a gadget of another screen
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
