#include "LaterLaunches.h"

#include "SingleWorkbench.h"
#include "Workbench.h"
#include "texts/Texts.h"

namespace zt3 {

namespace {
    const QString held = QStringLiteral("此工作区已有一个工作台在运行");
    const QString cameForwardLog = QStringLiteral("；已请它把窗口带到前面。");
    const QString openingLog = QStringLiteral("；已把 %1 交给它转换。");
    const QString busyLog = QStringLiteral("，但它正忙，没有接受 %1。");
    const QString silentLog = QStringLiteral("，但它没有回应；本次启动结束。");
    const QString failedLog = QStringLiteral("，但无法把文件交给它：");
    const QString askedForwardLog = QStringLiteral("另一次启动请求显示窗口。");
    const QString handedLog = QStringLiteral("另一次启动交来 %1。");
    const QString refusedLog = QStringLiteral("另一次启动交来 %1，但正在处理当前操作，未打开。");

    QString displayName(const std::filesystem::path& file)
    {
        return QString::fromStdString(file.string());
    }
}

int handOverToHolder(const SingleWorkbench& workbench, const std::optional<std::filesystem::path>& file)
{
    try {
        switch (workbench.askHolderToComeForward(file)) {
        case SingleWorkbench::HolderAnswer::cameForward:
            logLine(held + cameForwardLog);
            return 0;
        case SingleWorkbench::HolderAnswer::opening:
            logLine(held + openingLog.arg(displayName(*file)));
            return 0;
        case SingleWorkbench::HolderAnswer::busy:
            logLine(held + busyLog.arg(displayName(*file)));
            return 1;
        case SingleWorkbench::HolderAnswer::none:
            break;
        }
        logLine(held + silentLog);
    } catch (const std::exception& error) {
        logLine(held + failedLog + describe(error));
    }
    return 1;
}

void answerLaterLaunches(SingleWorkbench& holder, Workbench& workbench)
{
    holder.onComeForward = [&workbench] {
        logLine(askedForwardLog);
        workbench.bringToFront();
    };
    // Exactly as a drop on the window: refused while busy (the confirmation included) and
    // while an alert waits for an answer.
    holder.onOpenFile = [&workbench](const std::filesystem::path& handed) {
        logLine((workbench.acceptsNewMaterial() ? handedLog : refusedLog).arg(displayName(handed)));
        return workbench.openPicture(handed);
    };
}

} // namespace zt3
