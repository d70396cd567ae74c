#pragma once

#include "conversion/FramePalette.h"

#include <functional>
#include <optional>

class QWidget;

namespace zt3 {

// Takes the colour chosen, or nothing when the user cancelled.
using BackgroundChosen = std::function<void(const std::optional<RGB8>& colour)>;

// Opens the colour dialog for the background under transparent parts and beside the
// whole picture over `parent`, on `current`, and returns at once; `chosen` gets the answer.
void openBackgroundColourDialog(QWidget* parent, RGB8 current, BackgroundChosen chosen);

} // namespace zt3
