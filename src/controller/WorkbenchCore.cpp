/*
 * Reads the window's orientation and write check; without a window, or for an unmapped orientation
 * index, they fall back to normal and fast.
 */
#include "WorkbenchCore.h"

#include "ui/MainWindow.h"

namespace zt3 {

OrientationCompensation selectedOrientation(const MainWindow* window)
{
    return orientationFromNumber(window ? window->orientationIndex() : 0).value_or(OrientationCompensation::normal);
}

WriteCheck selectedWriteCheck(const MainWindow* window)
{
    return window && window->isReadBackChosen() ? WriteCheck::readBack : WriteCheck::fast;
}

} // namespace zt3
