#include "WindowApplication.h"

#include "Workbench.h"
#include "FileToOpen.h"
#include "GeneratedFiles.h"
#include "SingleWorkbench.h"
#include "TerminationSignals.h"
#include "WorkspaceFolders.h"
#include "core/ScreenProfile.h"
#include "devicelink/Discovery.h"
#include "ui/WidgetApplication.h"

#include <QCoreApplication>
#include <QTimer>

#include <exception>
#include <filesystem>
#include <optional>

namespace zt3 {

namespace {
    QString displayName(const std::filesystem::path& file)
    {
        return QString::fromStdString(file.string());
    }

    // A launch on a workspace that another workbench holds hands it the file it was
    // started with, and ends.
    int handOverToHolder(const SingleWorkbench& workbench, const std::optional<std::filesystem::path>& file)
    {
        const QString held = QStringLiteral("此工作区已有一个工作台在运行");
        try {
            switch (workbench.askHolderToComeForward(file)) {
            case SingleWorkbench::HolderAnswer::cameForward:
                logLine(held + QStringLiteral("；已请它把窗口带到前面。"));
                return 0;
            case SingleWorkbench::HolderAnswer::opening:
                logLine(held + QStringLiteral("；已把 %1 交给它转换。").arg(displayName(*file)));
                return 0;
            case SingleWorkbench::HolderAnswer::busy:
                logLine(held + QStringLiteral("，但它正忙，没有接受 %1。").arg(displayName(*file)));
                return 1;
            case SingleWorkbench::HolderAnswer::none:
                break;
            }
            logLine(held + QStringLiteral("，但它没有回应；本次启动结束。"));
        } catch (const std::exception& error) {
            logLine(held + QStringLiteral("，但无法把文件交给它：") + QString::fromStdString(error.what()));
        }
        return 1;
    }
}

int runWindowApplication(int argc, char** argv)
{
    const auto application = startWidgetApplication(argc, argv);

    const auto file = fileToOpen(argc, argv);
    const auto workspace = workspaceDirectory();
    SingleWorkbench workbench(workspace);
    try {
        if (!workbench.claim())
            return handOverToHolder(workbench, file);
        // Only the workspace's holder may judge what in it is left over.
        removeLeftoversOfKilledRuns(generatedFolder(workspace), ScreenProfile::st7735_096);
    } catch (const std::exception& error) {
        // Without the lock the workbench still works; it only cannot keep others out.
        logLine(QStringLiteral("无法锁定工作区：") + QString::fromStdString(error.what()));
    }

    Workbench bench;
    workbench.onComeForward = [&bench] {
        logLine(QStringLiteral("另一次启动请求显示窗口。"));
        bench.bringToFront();
    };
    // Exactly as a drop on the window: refused while busy (the confirmation included) and
    // while an alert waits for an answer.
    workbench.onOpenFile = [&bench](const std::filesystem::path& handed) {
        if (bench.acceptsNewMaterial())
            logLine(QStringLiteral("另一次启动交来 %1。").arg(displayName(handed)));
        else
            logLine(QStringLiteral("另一次启动交来 %1，但正在处理当前操作，未打开。").arg(displayName(handed)));
        return bench.openPicture(handed);
    };
    const TerminationSignals hangUpAndTerminate([&bench](int signal) { bench.terminationSignalReceived(signal); });
    // Launching finishes once the event loop runs, as with any desktop application; a file
    // named on the command line is converted once the window is up.
    QTimer::singleShot(0, &bench, [&bench, file] {
        bench.applicationDidFinishLaunching();
        if (file)
            bench.openPicture(*file);
    });
    return QCoreApplication::exec();
}

} // namespace zt3
