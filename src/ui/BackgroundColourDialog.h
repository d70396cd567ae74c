#pragma once

#include "conversion/FramePalette.h"

#include <optional>

class QWidget;

namespace zt3 {

// The colour dialog for the background under transparent parts and beside the whole
// picture, opened on `current`; nothing when the user cancels.
std::optional<RGB8> askForBackgroundColour(QWidget* parent, RGB8 current);

} // namespace zt3
