#pragma once

#include "controller/Alert.h"
#include "controller/AppDelegate.h"

#include <QRgb>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zt3::testing {

// One workbench as a person would use it: the real controller and window (offscreen), the
// real ffmpeg and the device tool stand-in with a simulated gadget of its own. Only the file
// chooser's answer and the answers to alerts come from the test. The workspace and the
// gadget live in a fresh folder per test, so tests can run side by side.
class Workbench {
public:
    Workbench();
    ~Workbench();

    AppDelegate& controller() { return *controller_; }

    // Plugs the simulated gadget (extra arguments go to "sim plug") before launch or
    // between steps; unplug takes it away.
    void plug(const std::vector<std::string>& options = {});
    void unplug();
    // The tool's "info-json" report of the simulated gadget.
    std::string deviceReport();
    // The 921,600 bytes of flash pages 0 to 3599.
    std::string flashAnimation();

    // Builds the window, shows it and starts the scan and the presence timer; with a plugged
    // gadget it waits until the scan has found it.
    void launch();

    // The next answer of the file chooser; std::nullopt cancels.
    std::optional<std::filesystem::path> nextPick;
    int picks = 0;

    // Every alert shown through the seam, and how each is answered (default: button 0).
    std::vector<Alert> alerts;
    std::function<int(const Alert&)> answer;

    // Picks `source` and waits until the conversion has ended.
    void convert(const std::filesystem::path& source);
    // Waits until `busy` clears; false after the time limit.
    bool waitUntilIdle(int milliseconds = 120000);

    std::filesystem::path folder() const { return folder_; }
    std::filesystem::path workspace() const { return folder_ / "data" / "ZT3Tool"; }
    std::vector<std::filesystem::path> filesIn(const std::filesystem::path& folder) const;

    // A 480×270 GIF of 50 frames at 10 per second: red, green, blue and white quarters
    // (top left, top right, bottom left, bottom right) and a small black square moving on
    // the middle line, so that every turn and mirror of it looks different.
    std::filesystem::path makeQuarterGIF(const std::string& name = "quarters.gif");
    // The same quarters as a still PNG.
    std::filesystem::path makeQuarterPNG(const std::string& name = "quarters.png");
    std::filesystem::path makeTextFile(const std::string& name, const std::string& content);

    std::string python() const;
    std::string script() const;

private:
    std::string runTool(const std::vector<std::string>& arguments);
    std::filesystem::path makeQuarterPicture(const std::string& name, bool animated);

    std::filesystem::path folder_;
    bool plugged_ = false;
    std::unique_ptr<AppDelegate> controller_;
};

// The pixel at a fraction of a widget's width and height, as the widget draws it now.
QRgb pixelAt(QWidget* widget, double x, double y);
enum class Colour { red, green, blue, white, other };
Colour colourOf(QRgb pixel);

} // namespace zt3::testing
