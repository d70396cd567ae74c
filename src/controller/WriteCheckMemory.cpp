/*
 * Keeps the burn check as one boolean user setting, true meaning read-back; a setting never
 * written reads as false, which is fast.
 */
#include "WriteCheckMemory.h"

#include "ui/UserSettings.h"

namespace zt3 {

namespace {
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
