/*
 * Shows a file dialog for one existing picture, starting in the folder saved in the user settings,
 * and hands the answer to a callback once the dialog finishes. The helper turns the dialog's
 * result into a path, or nothing, and saves the chosen file's folder for the next opening.
 */
#include "PictureFileDialog.h"

#include "UserSettings.h"
#include "texts/Texts.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

namespace zt3 {

namespace {
    std::optional<std::filesystem::path> answerOf(const QFileDialog& dialog, int result)
    {
        if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        const auto chosen = dialog.selectedFiles().first();
        // Saving here means a cancelled dialog leaves the remembered folder as it was.
        userSettings().setValue(QStringLiteral("lastFolder"), QFileInfo(chosen).absolutePath());
        return std::filesystem::path(QFile::encodeName(chosen).toStdString());
    }
}

void openPictureFileDialog(QWidget* parent, PictureChosen chosen)
{
    auto* dialog = new QFileDialog(parent, pictureDialogTitle());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const auto lastFolder = userSettings().value(QStringLiteral("lastFolder")).toString();
    // A saved folder that is gone or no longer a directory is skipped, so the dialog starts in its
    // own default place.
    if (!lastFolder.isEmpty() && QFileInfo(lastFolder).isDir())
        dialog->setDirectory(lastFolder);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilter(pictureDialogFilter());
    // The callback moves into the lambda, and the dialog is the connection's context, so the
    // connection goes when the dialog deletes itself on close.
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, chosen = std::move(chosen)](int result) {
        const auto picture = answerOf(*dialog, result);
        if (chosen)
            chosen(picture);
    });
    dialog->open();
}

} // namespace zt3
