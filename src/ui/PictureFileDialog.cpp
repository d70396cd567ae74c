#include "PictureFileDialog.h"

#include "texts/Texts.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>

namespace zt3 {

std::optional<std::filesystem::path> askForPictureFile(QWidget* parent)
{
    QFileDialog panel(parent, pictureDialogTitle());
    // The last folder lives in the user's config folder.
    QSettings settings(QStringLiteral("ZT3Tool"), QStringLiteral("zt3tool"));
    const auto lastFolder = settings.value(QStringLiteral("lastFolder")).toString();
    if (!lastFolder.isEmpty() && QFileInfo(lastFolder).isDir())
        panel.setDirectory(lastFolder);
    panel.setFileMode(QFileDialog::ExistingFile);
    panel.setAcceptMode(QFileDialog::AcceptOpen);
    panel.setNameFilter(pictureDialogFilter());
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty())
        return std::nullopt;
    const auto chosen = panel.selectedFiles().first();
    settings.setValue(QStringLiteral("lastFolder"), QFileInfo(chosen).absolutePath());
    return std::filesystem::path(QFile::encodeName(chosen).toStdString());
}

} // namespace zt3
