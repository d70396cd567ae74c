#pragma once

#include <filesystem>
#include <optional>

class QWidget;

namespace zt3 {

// The file dialog for one GIF or still picture, opened where the last pick
// came from (also in a later run); nothing when the user cancels.
std::optional<std::filesystem::path> askForPictureFile(QWidget* parent);

} // namespace zt3
