#include "WorkbenchSetup.h"

#include "conversion/FFmpegLookup.h"
#include "devicelink/Discovery.h"
#include "ui/BackgroundColourDialog.h"
#include "ui/PictureFileDialog.h"

namespace zt3 {

WorkbenchSetup::WorkbenchSetup()
    // The places looked in are listed once, when the workbench starts; what is in them is
    // looked at on each use.
    : findFFmpeg([places = ffmpegSearchList()] { return firstExecutable(places); })
    , findDeviceTool([places = pythonCandidates()] { return locateDeviceTool(places, resourceDirectory); })
    , presentAlert(openAlert)
    , chooseSourceFile(openPictureFileDialog)
    , chooseBackgroundColour(openBackgroundColourDialog)
    , simulatedGadgetFolder(zt3::simulatedGadgetFolder())
{
}

} // namespace zt3
