#pragma once

#include <QSettings>

namespace zt3 {

// The user's remembered choices (the file dialog's last folder, the burn's read-back), in
// one file of the user's config folder: ZT3Tool/zt3tool.conf.
inline QSettings userSettings()
{
    return QSettings(QStringLiteral("ZT3Tool"), QStringLiteral("zt3tool"));
}

} // namespace zt3
