#include "WindowApplication.h"

#include "Alert.h"
#include "AppDelegate.h"
#include "FileToOpen.h"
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

namespace zt3 {

namespace {
    // A workspace that cannot be written: said once, naming the folder, when the window is up.
    void sayWorkspaceIsUnwritable(const std::filesystem::path& workspace)
    {
        const QString message = QStringLiteral("工作区无法写入");
        const QString detail = QStringLiteral("转换结果和备份都保存在工作区，但这个文件夹无法创建或写入：\n\n%1\n\n"
                                              "请检查它的权限、所在磁盘是否只读，或让 XDG_DATA_HOME 指向一个可写入的文件夹。")
                                   .arg(QString::fromStdString(workspace.string()));
        logLine(message + QStringLiteral("：") + QString::fromStdString(workspace.string()));
        presentAlertModally(nullptr, { AlertStyle::critical, message, detail });
    }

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
    // Takes the toolkit's own options (-platform, -style ...) out of argc and argv.
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(true);
    // Lets the desktop match the window to zt3tool.desktop and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("zt3tool"));
    installQtChineseTranslation(application);

    const auto file = fileToOpen(argc, argv);
    const auto workspace = workspaceDirectory();
    SingleWorkbench workbench(workspace);
    try {
        if (!workbench.claim())
            return handOverToHolder(workbench, file);
        // Only the workspace's holder may judge what in it is left over.
        removeLeftoversOfKilledRuns(workspace / "generated");
    } catch (const std::exception& error) {
        // Without the lock the workbench still works; it only cannot keep others out.
        logLine(QStringLiteral("无法锁定工作区：") + QString::fromStdString(error.what()));
    }

    AppDelegate delegate;
    workbench.onComeForward = [&delegate] {
        logLine(QStringLiteral("另一次启动请求显示窗口。"));
        delegate.bringToFront();
    };
    // Exactly as a drop on the window: refused while busy, as the choose button is then.
    workbench.onOpenFile = [&delegate](const std::filesystem::path& handed) {
        if (delegate.state().busy) {
            logLine(QStringLiteral("另一次启动交来 %1，但正在处理当前操作，未打开。").arg(displayName(handed)));
            return false;
        }
        logLine(QStringLiteral("另一次启动交来 %1。").arg(displayName(handed)));
        delegate.openSourceFile(handed);
        return true;
    };
    const TerminationSignals hangUpAndTerminate([&delegate](int signal) { delegate.terminationSignalReceived(signal); });
    // Launching finishes once the event loop runs, as with any desktop application; a file
    // named on the command line is converted once the window is up.
    QTimer::singleShot(0, &delegate, [&delegate, &workbench, workspace, file] {
        delegate.applicationDidFinishLaunching();
        if (!workbench.workspaceWritable())
            sayWorkspaceIsUnwritable(workspace);
        if (file)
            delegate.openSourceFile(*file);
    });
    return application.exec();
}

} // namespace zt3
