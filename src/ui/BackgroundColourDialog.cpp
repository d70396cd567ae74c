#include "BackgroundColourDialog.h"

#include "texts/Texts.h"

#include <QColorDialog>

namespace zt3 {

std::optional<RGB8> askForBackgroundColour(QWidget* parent, RGB8 current)
{
    const QColor chosen = QColorDialog::getColor(QColor(current[0], current[1], current[2]), parent,
        backgroundDialogTitle());
    if (!chosen.isValid())
        return std::nullopt;
    return RGB8 { static_cast<std::uint8_t>(chosen.red()), static_cast<std::uint8_t>(chosen.green()),
        static_cast<std::uint8_t>(chosen.blue()) };
}

} // namespace zt3
