/*
 * Collects this program's PNG from every hicolor size folder of the tree beside the executable
 * into one icon, falling back to the theme's icon when none was found.
 */
#include "ApplicationIcon.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace zt3 {

QIcon applicationIcon()
{
    const QDir hicolor(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/icons/hicolor"));
    QIcon icon;
    for (const auto& size : hicolor.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QFileInfo png(hicolor.filePath(size + QStringLiteral("/apps/zt3tool.png")));
        // Size folders without this program's PNG are skipped.
        if (png.isFile())
            icon.addFile(png.filePath());
    }
    return icon.isNull() ? QIcon::fromTheme(QStringLiteral("zt3tool")) : icon;
}

} // namespace zt3
