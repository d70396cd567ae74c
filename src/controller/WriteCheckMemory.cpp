#include "WriteCheckMemory.h"

#include <QSettings>

namespace zt3 {

namespace {
    QSettings userSettings()
    {
        return QSettings(QStringLiteral("ZT3Tool"), QStringLiteral("zt3tool"));
    }

    constexpr QLatin1StringView readBackKey("burn/readBack");
}

WriteCheck rememberedWriteCheck()
{
    return userSettings().value(readBackKey, false).toBool() ? WriteCheck::readBack : WriteCheck::fast;
}

void rememberWriteCheck(WriteCheck check)
{
    userSettings().setValue(readBackKey, check == WriteCheck::readBack);
}

} // namespace zt3
