#include "WindowApplication.h"

#include "AppDelegate.h"
#include "GeneratedFiles.h"
#include "SingleWorkbench.h"
#include "TerminationSignals.h"
#include "core/ScreenProfile.h"
#include "devicelink/Discovery.h"
#include "ui/QtTranslation.h"

#include <QApplication>
#include <QTimer>

#include <exception>
#include <filesystem>
#include <optional>
#include <system_error>

namespace zt3 {

namespace {
    // `zt3tool FILE`, as a file manager's "Open with" starts it. A relative name is taken
    // against the folder the program was started in.
    std::optional<std::filesystem::path> fileToOpen(int argc, char** argv)
    {
        if (argc != 2)
            return std::nullopt;
        std::error_code error;
        auto file = std::filesystem::absolute(argv[1], error);
        return error ? std::filesystem::path(argv[1]) : file;
    }
}

int runWindowApplication(int argc, char** argv)
{
    // Takes the toolkit's own options (-platform, -style ...) out of argc and argv.
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(true);
    // Lets the desktop match the window to zt3tool.desktop and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("zt3tool"));
    installQtChineseTranslation(application);

    const auto workspace = workspaceDirectory();
    SingleWorkbench workbench(workspace);
    try {
        if (!workbench.claim()) {
            if (workbench.askHolderToComeForward()) {
                logLine(QStringLiteral("此工作区已有一个工作台在运行；已请它把窗口带到前面。"));
                return 0;
            }
            logLine(QStringLiteral("此工作区已有一个工作台在运行，但它没有回应；本次启动结束。"));
            return 1;
        }
        // Only the workspace's holder may judge what in it is left over.
        removeLeftoversOfKilledRuns(workspace / "generated", ScreenProfile::st7735_096);
    } catch (const std::exception& error) {
        // Without the lock the workbench still works; it only cannot keep others out.
        logLine(QStringLiteral("无法锁定工作区：") + QString::fromStdString(error.what()));
    }

    AppDelegate delegate;
    workbench.onComeForward = [&delegate] {
        logLine(QStringLiteral("另一次启动请求显示窗口。"));
        delegate.bringToFront();
    };
    const TerminationSignals hangUpAndTerminate([&delegate](int signal) { delegate.terminationSignalReceived(signal); });
    // Launching finishes once the event loop runs, as with any desktop application; a file
    // named on the command line is converted once the window is up.
    QTimer::singleShot(0, &delegate, [&delegate, file = fileToOpen(argc, argv)] {
        delegate.applicationDidFinishLaunching();
        if (file)
            delegate.openSourceFile(*file);
    });
    return application.exec();
}

} // namespace zt3
