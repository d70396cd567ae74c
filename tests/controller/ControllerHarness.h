#pragma once

#include "controller/Workbench.h"
#include "support/TemporaryFolder.h"
#include "ui/ThemedPopUpButton.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zt3::testing {

// A real Workbench whose alerts are answered and recorded instead of shown, in a
// folder of its own that also holds this test's simulated gadget (ZT3_SIM_DIR) and the
// user's settings (folder/"config"), with
// standard error captured so that the log lines can be read back. Its setup answers the
// file dialog with `nextPick` and alerts with `answer`, and looks for ffmpeg and the device
// tool in the lists below; a test may change those at any time, and the rest of `setup`
// before restart().
class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new controller made with `setup`, in place of the one made before.
    void restart();

    // Runs the device tool stand-in's "sim" command against this test's gadget.
    void simulate(const QStringList& arguments);

    // A resource folder whose vexa.py is `script` (Python).
    std::filesystem::path fakeResourceDirectory(const std::string& script);

    // State made the way a user makes it, through the real flows and the seams: a scan
    // that finds this test's simulated gadget plugged with `plugOptions`; the conversion of
    // a small still picture with the real ffmpeg; a conversion whose ffmpeg waits until
    // releaseBusy(), so that the controller is busy meanwhile (it then fails; its process
    // number is in folder/"ffmpeg.pid" once it runs). Each needs the window built and waits
    // until its task has ended (holdBusy until it has started).
    void findGadget(const QStringList& plugOptions = {});
    void prepareMaterial();
    void holdBusy();
    void releaseBusy();

    // Processes events until `condition` holds or `milliseconds` have passed.
    bool waitFor(const std::function<bool()>& condition, int milliseconds = 10000);
    bool waitForScanToEnd();
    // Waits until the device watch has ticked `count` more times (it ticks once the launch
    // has started it), calling `afterEach` after the workbench has handled each tick; false
    // when they did not come in time. Where something must not happen on a tick, this is
    // the moment by which it would have.
    bool waitForTicks(int count, const std::function<void()>& afterEach = {});

    // The text of every "[ZT-3] " line written so far, without the prefix.
    QStringList logLines() const;

    TemporaryFolder temporary;
    const std::filesystem::path folder = temporary.path();
    WorkbenchSetup setup;
    std::unique_ptr<Workbench> controller;
    std::vector<Alert> alerts;
    // How alerts are answered (default: the first button), at once; while `answerLater`
    // holds, they wait in `waiting` instead, in the order shown, for the test to answer.
    std::function<int(const Alert&)> answer;
    bool answerLater = false;
    std::vector<AlertAnswer> waiting;
    // The next answer of the file dialog (std::nullopt cancels) and how many times it was asked.
    std::optional<std::filesystem::path> nextPick;
    int picks = 0;
    // Where ffmpeg, python and the device tool's folder are looked for (the real places).
    std::vector<std::string> ffmpegCandidates;
    std::vector<std::string> pythonCandidates;
    std::function<std::filesystem::path()> resourceFolder;

private:
    int savedStandardError = -1;
};

} // namespace zt3::testing
