#pragma once

#include "ControllerHarness.h"
#include "controller/Alert.h"

#include <QList>
#include <QMessageBox>
#include <QImage>
#include <QRgb>
#include <QUrl>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zt3::testing {

// The workbench as a person uses it: the real controller and window (offscreen), the real
// ffmpeg and the device tool stand-in with this test's own simulated gadget. Only the file
// dialog's answer and the answers to alerts come from the test. The workspace is the real
// lookup (the first generic data folder + "ZT3Tool") pointed into this test's folder.
class FlowTest : public ControllerTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // "sim plug" with extra options, "sim unplug", "info-json", and the 921,600 bytes of
    // flash pages 0 to 3599 of this test's gadget.
    void plug(const QStringList& options = {});
    void unplug();
    std::string deviceReport();
    std::string flashAnimation();

    // Makes the workbench run a stand-in device tool: the Python `body`, after a prologue
    // that imports json, os, signal, subprocess, sys and time and defines `here` (the
    // stand-in's folder), `real` (the real stand-in's path) and `run_real()` (runs it with
    // this call's arguments in place of this process). The write guard is the real one.
    void useStandInTool(const std::string& body);

    // Builds and shows the window and starts the scan and the presence timer; with a
    // plugged gadget, waits until the scan has found it.
    void launch();
    // A plugged gadget (uid `uid` plus `options`), the launch and a converted quarters GIF.
    void prepare(const QStringList& options = {});

    // Picks `source` and waits until the conversion has ended.
    void convert(const std::filesystem::path& source);
    // Waits until `busy` clears; false after the time limit.
    bool waitUntilIdle(int milliseconds = 120000);
    // Waits until the framing asked last is shown and written; false after the time limit.
    bool waitUntilFramed(int milliseconds = 30000);

    std::filesystem::path workspace() const { return folder / "data" / "ZT3Tool"; }
    std::vector<std::filesystem::path> filesIn(const std::filesystem::path& folder) const;

    // A 480×270 GIF of 50 frames at 10 a second: red, green, blue and white quarters (top
    // left, top right, bottom left, bottom right) and a small black square moving along the
    // middle, so that every turn and mirror of it looks different.
    std::filesystem::path makeQuarterGIF(const std::string& name = "quarters.gif");
    // The same quarters as a still PNG.
    std::filesystem::path makeQuarterPNG(const std::string& name = "quarters.png");
    std::filesystem::path makeTextFile(const std::string& name, const std::string& content);

    static inline const std::string uid = "0123456789ABCDEFGHIJ";

private:
    std::string runTool(const std::vector<std::string>& arguments);
    std::filesystem::path makeQuarterPicture(const std::string& name, bool animated);

    bool plugged = false;
};

// The self-closing notices shown over the window now.
std::vector<QMessageBox*> visibleNotices(Workbench& workbench);

// The pixel at a fraction of a picture's width and height.
QRgb pixelAt(const QImage& picture, double x, double y);
enum class Colour { red, green, blue, white, other };
Colour colourOf(QRgb pixel);

// The whole content of a file.
std::string readAll(const std::filesystem::path& path);
// A file manager's address of `path`.
QUrl fileUrl(const std::filesystem::path& path);
// Drags `urls` over the window and drops them, as a file manager does; true when the
// window took the drag.
bool dropOnWindow(QWidget* window, const QList<QUrl>& urls);
// Only the drag's entering: true when the window would take the drop.
bool dragOver(QWidget* window, const QList<QUrl>& urls);
// Only the drop, of a drag that the window took before it turned busy.
bool dropAfterEarlierEnter(QWidget* window, const QList<QUrl>& urls);
// How many conversions the log shows as started.
qsizetype conversionsStarted(const QStringList& lines);

} // namespace zt3::testing
