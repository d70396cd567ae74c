#include "ControllerHarness.h"

#include "devicelink/Discovery.h"

#include <QApplication>
#include <QProcess>
#include <QTest>
#include <QThreadPool>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace zt3::testing {

namespace {
    const std::filesystem::path standInScript = std::filesystem::path(ZT3_BINARY_DIR) / "share/zt3tool/vexa.py";
}

void ControllerTest::SetUp()
{
    // The device tool inherits the environment, so this picks the gadget it talks to.
    ::setenv("ZT3_SIM_DIR", (folder / "sim").c_str(), 1);

    std::fflush(stderr);
    savedStandardError = ::dup(STDERR_FILENO);
    const int capture = ::open((folder / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(capture, 0);
    ::dup2(capture, STDERR_FILENO);
    ::close(capture);

    controller = std::make_unique<AppDelegate>();
    controller->presentAlert = [this](QWidget*, const Alert& alert) {
        alerts.push_back(alert);
        return 0;
    };
}

void ControllerTest::TearDown()
{
    controller.reset();
    // A scan still running hands back a completion that must find the controller gone.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();

    std::fflush(stderr);
    if (savedStandardError >= 0) {
        ::dup2(savedStandardError, STDERR_FILENO);
        ::close(savedStandardError);
    }}

void ControllerTest::simulate(const QStringList& arguments)
{
    const auto python = pythonPath();
    ASSERT_TRUE(python) << "no python3 for the device tool stand-in";
    QProcess tool;
    tool.start(QString::fromStdString(*python),
        QStringList { QStringLiteral("-B"), QString::fromStdString(standInScript.string()), QStringLiteral("sim") }
            + arguments);
    ASSERT_TRUE(tool.waitForFinished(30000));
    ASSERT_EQ(tool.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAll().toStdString();
}

std::filesystem::path ControllerTest::fakeResourceDirectory(const std::string& script)
{
    const auto resources = folder / "resources";
    std::filesystem::create_directories(resources);
    std::ofstream(resources / "vexa.py") << script;
    return resources;
}

bool ControllerTest::waitFor(const std::function<bool()>& condition, int milliseconds)
{
    return QTest::qWaitFor(condition, milliseconds);
}

bool ControllerTest::waitForScanToEnd()
{
    return waitFor([this] { return !controller->deviceScanInProgress; });
}

QStringList ControllerTest::logLines() const
{
    std::fflush(stderr);
    std::ifstream capture(folder / "stderr.txt");
    QStringList lines;
    const QString prefix = QStringLiteral("[ZT-3] ");
    std::string line;
    while (std::getline(capture, line)) {
        const auto text = QString::fromStdString(line);
        if (text.startsWith(prefix))
            lines.append(text.mid(prefix.size()));
    }
    return lines;
}

} // namespace zt3::testing
