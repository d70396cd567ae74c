#pragma once

#include "devicelink/WriteCheck.h"

namespace zt3 {

// How the user last chose to check a burn, kept in the user's settings (beside the picture
// dialog's last folder) so that a verified burn stays verified after a restart. Fast when
// nothing was ever chosen.
WriteCheck rememberedWriteCheck();
void rememberWriteCheck(WriteCheck check);

} // namespace zt3
