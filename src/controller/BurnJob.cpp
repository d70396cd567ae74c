#include "BurnJob.h"

#include "BackgroundJob.h"
#include "GeneratedFiles.h"
#include "SleepInhibitor.h"
#include "TimeStamp.h"
#include "WorkspaceFolders.h"
#include "texts/Texts.h"
#include "conversion/Transform.h"
#include "devicelink/DeviceTool.h"
#include "devicelink/DeviceWrite.h"
#include "devicelink/AfterBurnCheck.h"
#include "devicelink/ConfirmedGadget.h"

#include <QPointer>

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>
#include <variant>

namespace zt3 {

namespace {
    // The uid comes from the gadget; a "/" (or a NUL) in it must never move the backup out
    // of its folder, so those become "_" in the file name.
    std::string backupFileName(const std::string& uid)
    {
        auto part = firstCharacters(uid, 12);
        std::replace_if(part.begin(), part.end(), [](char c) { return c == '/' || c == '\0'; }, '_');
        return "animation-layout-" + part + "-" + timeStamp() + ".bin";
    }

    // Thrown when the gadget on the port is not the confirmed one; it carries what the
    // port holds now (nothing when no gadget answers).
    struct GadgetChanged {
        std::optional<DeviceInfo> current;
    };

    // The presence watch only looks for the port once a second, so a gadget swapped for
    // another between two looks goes unseen there; the gadget is asked again right before
    // anything is written.
    void requireConfirmedGadget(const BurnOrder& order)
    {
        const auto report = runDeviceReport(order.tool.interpreter, order.tool.script);
        std::optional<DeviceInfo> current;
        if (report.status == 0) {
            try {
                current = DeviceInfo::decode(report.output);
            } catch (const std::exception&) {
                // An unreadable report names no gadget.
            }
        }
        if (!isConfirmedGadget(order.device, current))
            throw GadgetChanged { std::move(current) };
    }

    // The one call that runs the device tool's write, judged by what it reported.
    WriteOutcome writeAnimation(const BurnOrder& order, const std::filesystem::path& image,
        const std::filesystem::path& backup, const ProgressCallback& onProgress)
    {
        const AnimationWrite write { order.tool.interpreter, order.tool.script, order.device.port, image, backup,
            order.frameIntervalMs, writeGuardPath(order.tool.script), std::filesystem::absolute(order.workspace),
            order.stallTimeout, std::nullopt, order.check };
        return judgeWrite(runAnimationWrite(write, onProgress));
    }

    // The image the tool writes: the material itself, or a copy with the orientation applied.
    std::filesystem::path imageToWrite(const BurnOrder& order)
    {
        if (order.orientation == OrientationCompensation::normal)
            return order.image;
        const auto generated = generatedFolder(order.workspace);
        std::filesystem::create_directories(generated);
        const auto burn = claimBurnCopy(generated, order.orientation);
        transformRGB565(order.image, burn, order.orientation, order.profile);
        return burn;
    }

    // A write that has ended, judged, with the gadget that answered afterwards.
    struct Written {
        WriteOutcome outcome;
        std::optional<DeviceInfo> foundAgain;
    };

    // The gadget is asked again after every write, so that the window shows whether it is
    // still there; after a success its report must describe the animation that was written.
    Written askAgainAfter(const BurnOrder& order, WriteOutcome outcome)
    {
        const auto report = runDeviceReport(order.tool.interpreter, order.tool.script);
        auto check = checkAfterBurn(report, writtenAnimation(order.profile, order.frameIntervalMs));
        if (outcome.succeeded())
            outcome = std::move(check.outcome);
        return { std::move(outcome), std::move(check.device) };
    }

    // Off the main thread.
    Written programDevice(const BurnOrder& order, const ProgressCallback& onProgress)
    {
        requireConfirmedGadget(order);
        WriteOutcome outcome;
        {
            // Sleep mid-write would leave the gadget with half an animation; the lock goes
            // when the write has ended or this throws.
            const auto sleepLock = SleepInhibitor::acquire();
            const auto image = imageToWrite(order);
            const auto backups = backupsFolder(order.workspace);
            std::filesystem::create_directories(backups);
            outcome = writeAnimation(order, image, backups / backupFileName(order.device.uid), onProgress);
        }
        return askAgainAfter(order, std::move(outcome));
    }

    // The tool prints a line per page: while one reading waits for the main thread, a
    // newer one replaces it instead of queuing another.
    struct LatestProgress {
        std::mutex lock;
        std::optional<double> waiting;
    };

    // Made on the main thread, called on the burn's.
    ProgressCallback progressSender(BurnJob* job)
    {
        return [job = QPointer(job), latest = std::make_shared<LatestProgress>()](double percent) {
            {
                const std::lock_guard hold(latest->lock);
                const bool queued = latest->waiting.has_value();
                latest->waiting = percent;
                if (queued)
                    return;
            }
            deliverOnMainThread(job, {}, [job, latest] {
                double newest = 0;
                {
                    const std::lock_guard hold(latest->lock);
                    newest = *std::exchange(latest->waiting, std::nullopt);
                }
                emit job->progressed(newest);
            });
        };
    }

    using Outcome = std::variant<Written, GadgetChanged, QString>;
}

BurnJob::BurnJob(BurnOrder order, QObject* parent)
    : QObject(parent)
    , order_(std::move(order))
{
}

void BurnJob::start()
{
    runInBackground(
        this,
        [order = order_, onProgress = progressSender(this)]() -> Outcome {
            try {
                return programDevice(order, onProgress);
            } catch (const GadgetChanged& changed) {
                return changed;
            } catch (const std::exception& error) {
                return describe(error);
            }
        },
        [this](const Outcome& outcome) {
            if (const auto* changed = std::get_if<GadgetChanged>(&outcome))
                emit gadgetChanged(changed->current);
            else if (const auto* failure = std::get_if<QString>(&outcome))
                emit failed(*failure);
            else if (const auto& written = std::get<Written>(outcome); written.outcome.failure)
                emit writeFailed(*written.outcome.failure, written.foundAgain);
            else
                emit finished(written.foundAgain);
        });
}

} // namespace zt3
