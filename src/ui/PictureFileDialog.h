#pragma once

#include <filesystem>
#include <functional>
#include <optional>

class QWidget;

namespace zt3 {

// Takes the picture chosen, or nothing when the user cancelled.
using PictureChosen = std::function<void(const std::optional<std::filesystem::path>& picture)>;

// Opens the file dialog for one GIF or still picture over `parent`, where the last pick
// came from (also in a later run), and returns at once; `chosen` gets the answer.
void openPictureFileDialog(QWidget* parent, PictureChosen chosen);

} // namespace zt3
