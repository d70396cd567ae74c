#pragma once

#include "Alert.h"
#include "DeviceToolLookup.h"
#include "WorkbenchTimings.h"
#include "devicelink/DeviceTool.h"
#include "ui/BackgroundColourDialog.h"
#include "ui/PictureFileDialog.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace zt3 {

// What the workbench meets outside itself, given to it once when it is made: where the
// programs it runs are, how alerts and the dialogs are answered, and how long it waits.
// A default-made setup holds the real ones; tests make one of their own.
struct WorkbenchSetup {
    WorkbenchSetup();

    // The ffmpeg to run and the device tool's command, looked up afresh on every use;
    // the device tool's lookup throws when there is nothing to run it with.
    std::function<std::optional<std::string>()> findFFmpeg;
    std::function<DeviceToolCommand()> findDeviceTool;
    // Alerts and the file dialog for the picture to convert answer later, through the
    // function they are given; nothing is chosen when the dialog is cancelled.
    AlertPresenter presentAlert;
    std::function<void(QWidget* parent, PictureChosen chosen)> chooseSourceFile;
    // Asks for another background colour, starting from `current`; nothing when cancelled.
    std::function<void(QWidget* parent, RGB8 current, BackgroundChosen chosen)> chooseBackgroundColour;
    DeviceToolTimeouts deviceToolTimeouts;
    WorkbenchTimings timings;
    // While no gadget is known: the folders watched for new serial nodes (the system's and
    // the simulated gadget's, where the device tool puts its port), and how often the
    // device tool is asked anyway, for ports that appear elsewhere.
    std::filesystem::path serialNodeFolder = "/dev";
    std::filesystem::path simulatedGadgetFolder;
    std::chrono::milliseconds unknownGadgetLookPeriod = std::chrono::seconds(15);
};

} // namespace zt3
