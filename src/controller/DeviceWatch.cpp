/*
 * Runs the device tool's report on a background thread and hands the answer back as found or
 * failed, tagged with whether a user is waiting; a separate QTimer ticks for the owner's presence
 * checks. scanning_ and forUser_ allow one scan at a time and are reset in deliver before either
 * signal is emitted.
 */
#include "DeviceWatch.h"

#include "BackgroundJob.h"
#include "texts/Texts.h"
#include "core/AppError.h"
#include "devicelink/DeviceTool.h"

#include <QTimer>

#include <utility>

namespace zt3 {

namespace {
    QString fromUtf8(const std::string& text)
    {
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }

    // Off the main thread, on copies only.
    DeviceInfo readDeviceReport(const DeviceToolCommand& tool, std::chrono::milliseconds timeout)
    {
        const auto result = runDeviceReport(tool.interpreter, tool.script, timeout);
        // A timeout or crash, anything but a normal exit, is reported as the gadget not answering,
        // whatever its output.
        if (result.end != ProcessEnd::exited)
            throw AppError(ErrorKind::deviceNoAnswer);
        // The output may be as long as a report can be; a reason is only its end.
        if (result.status != 0)
            throw AppError(ErrorKind::deviceReportRefused,
                { .texts = { fromUtf8(std::string(lastBytes(result.output, ProcessOptions {}.keptOutputBytes)))
                                 .trimmed()
                                 .toStdString() } });
        return DeviceInfo::decode(result.output);
    }

    // The gadget that answered, or why none did.
    struct ScanAnswer {
        std::optional<DeviceInfo> info;
        QString failure;
    };
}

DeviceWatch::DeviceWatch(QObject* parent)
    : QObject(parent)
    , timer_(new QTimer(this))
{
    connect(timer_, &QTimer::timeout, this, &DeviceWatch::tick);
}

void DeviceWatch::startTicking(std::chrono::milliseconds interval)
{
    timer_->start(interval);
}

void DeviceWatch::stopTicking()
{
    timer_->stop();
}

std::optional<int> DeviceWatch::tickInterval() const
{
    if (!timer_->isActive())
        return std::nullopt;
    return timer_->interval();
}

void DeviceWatch::scan(const DeviceToolCommand& tool, bool forUser)
{
    if (scanning_)
        return;
    scanning_ = true;
    forUser_ = forUser;
    runInBackground(
        this,
        [tool, timeout = reportTimeout] {
            ScanAnswer answer;
            try {
                answer.info = readDeviceReport(tool, timeout);
            } catch (const std::exception& error) {
                answer.failure = describe(error);
            }
            return answer;
        },
        [this](const ScanAnswer& answer) { deliver(answer.info, answer.failure); });
}

void DeviceWatch::giveScanToUser()
{
    if (scanning_)
        forUser_ = true;
}

void DeviceWatch::deliver(const std::optional<DeviceInfo>& info, const QString& failure)
{
    scanning_ = false;
    // exchange reads and clears the user flag at once, so the next scan starts silent unless it is
    // asked for; scanning_ is already false, so a slot can start a new scan.
    const bool forUser = std::exchange(forUser_, false);
    if (info)
        emit found(*info, forUser);
    else
        emit failed(failure, forUser);
}

} // namespace zt3
