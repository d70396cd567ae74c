#pragma once

#include "Activity.h"
#include "devicelink/DeviceInfo.h"

#include <QString>

#include <optional>

namespace zt3 {

// Which of the window's controls may be used.
struct ControlEnabling {
    bool scan = false;
    bool choose = false;
    bool burn = false;
    bool orientation = false;
    bool framing = false; // every framing control
    bool readBack = false; // the burn's read-back toggle

    friend bool operator==(const ControlEnabling&, const ControlEnabling&) = default;
};

// While the workbench is busy nothing may be started; the user's own scan blocks only
// another scan (the presence watch's silent one blocks nothing); a burn needs material
// and a gadget whose screen is the supported one; the framing controls re-frame material, so they
// needs some. How the burn is checked is chosen at rest, like the orientation: the confirmation
// names it and a running burn keeps it.
ControlEnabling controlEnabling(Activity activity, const std::optional<DeviceInfo>& device, bool prepared);

// Whether new material (a pick, a drop, a file handed over) may replace the current one:
// only at rest, and never while an alert waits for an answer, so that a second alert is
// never stacked over it.
bool takesNewMaterial(Activity activity, bool alertOpen);

// Whether a file handed over by a later launch that is not taken now is kept, to be
// opened once new material is taken: while a conversion runs, and at rest while an alert
// waits for its answer, which the user closes to go on. The confirmation and the write
// refuse it: the flash gets the material that the user saw and confirmed.
bool keepsHandedMaterial(Activity activity, bool alertOpen);

// Whether the presence watch looks for the gadget: not while a task of its own asks the
// gadget or converts. The open confirmation keeps it looking, so that the burn goes to
// the gadget that is there.
bool presenceWatchLooks(Activity activity);

// Why a burn cannot start yet, in the order the user has to put it right; nothing when it can.
std::optional<QString> burnRefusal(const std::optional<DeviceInfo>& device, bool prepared);

} // namespace zt3
