/*
 * Opens a colour dialog that does not block, starting on the current background, and turns how it
 * closes into an optional RGB8 for the caller.
 */
#include "BackgroundColourDialog.h"

#include "texts/Texts.h"

#include <QColorDialog>

namespace zt3 {

void openBackgroundColourDialog(QWidget* parent, RGB8 current, BackgroundChosen chosen)
{
    auto* dialog = new QColorDialog(QColor(current[0], current[1], current[2]), parent);
    // Qt deletes the dialog once it closes, so each call's dialog lives only while it is shown.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(backgroundDialogTitle());
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, chosen = std::move(chosen)](int result) {
        // A cancelled dialog yields an invalid colour, which reaches `chosen` as nullopt.
        const QColor colour = result == QDialog::Accepted ? dialog->selectedColor() : QColor();
        if (!chosen)
            return;
        if (!colour.isValid())
            return chosen(std::nullopt);
        chosen(RGB8 { static_cast<std::uint8_t>(colour.red()), static_cast<std::uint8_t>(colour.green()),
            static_cast<std::uint8_t>(colour.blue()) });
    });
    dialog->open();
}

} // namespace zt3
