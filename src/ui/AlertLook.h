#pragma once

#include <QString>

class QMessageBox;
class QPushButton;

namespace zt3 {

// How many Chinese characters a line of an alert's text holds, and how many lines its
// details show before they scroll.
inline constexpr int alertLineCharacters = 30;
inline constexpr int alertDetailLines = 14;

// A button of an alert: the window's flat, framed button, as high as the window's.
QPushButton* alertButton(const QString& title);

// Gives `box` the window's look once its texts, buttons and details are set: the paper
// and ink palette, the window's type, `title` in its title bar, lines that hold
// alertLineCharacters Chinese characters (less where the screen is narrower), and
// details alertDetailLines lines high that can be scrolled, selected and read from the
// keyboard.
void dressLikeTheWindow(QMessageBox& box, const QString& title);

} // namespace zt3
