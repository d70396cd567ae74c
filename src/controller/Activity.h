#pragma once

#include <QObject>

namespace zt3 {

// What the workbench is doing, one thing at a time. The presence watch's silent scan is
// not among them: it blocks nothing and shows nothing, so every input is decided as if
// the workbench were idle; the watch keeps it as a flag of its own (DeviceWatch).
class WorkbenchActivity {
    Q_GADGET
public:
    enum class Activity {
        idle,
        scanning,   // the user's own scan; only another scan waits for it
        converting, // a picture is being converted
        confirming, // the burn confirmation is open
        burning,    // the device tool writes the flash
    };
    Q_ENUM(Activity)
};
using Activity = WorkbenchActivity::Activity;

// Converting, confirming and burning: nothing new may start, no other material may come
// in, and the workbench refuses to quit.
constexpr bool isBusy(Activity activity)
{
    return activity == Activity::converting || activity == Activity::confirming || activity == Activity::burning;
}

// Whether the workbench may go straight from `from` to `to`. A busy activity is only
// left for rest (idle, or scanning while the user's scan still runs), or, from the
// confirmation, for the burn; a new task starts only from rest.
constexpr bool canMove(Activity from, Activity to)
{
    if (from == to)
        return false;
    const bool atRest = from == Activity::idle || from == Activity::scanning;
    switch (to) {
    case Activity::idle:
    case Activity::scanning:
        return true;
    case Activity::converting:
    case Activity::confirming:
        return atRest;
    case Activity::burning:
        return from == Activity::confirming;
    }
    return false;
}

} // namespace zt3
