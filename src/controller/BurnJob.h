#pragma once

#include "DeviceToolLookup.h"
#include "core/OrientationCompensation.h"
#include "core/ScreenProfile.h"
#include "devicelink/DeviceInfo.h"
#include "devicelink/WriteCheck.h"
#include "devicelink/WriteOutcome.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace zt3 {

// What one burn works on, taken on the main thread at the confirmation; later changes of
// the workbench never reach a running burn.
struct BurnOrder {
    DeviceInfo device; // the gadget the user confirmed
    std::filesystem::path image;
    OrientationCompensation orientation = OrientationCompensation::normal;
    ScreenProfile profile;
    std::optional<std::int64_t> frameIntervalMs;
    DeviceToolCommand tool;
    std::filesystem::path workspace;
    std::chrono::milliseconds stallTimeout;
    WriteCheck check = WriteCheck::fast;
};

// One write of the gadget's flash off the main thread: checks that the confirmed gadget
// is still the one on the port, applies the orientation into a burn copy, runs the device
// tool's write and asks the gadget again once it has ended. Everything comes back on the
// main thread: `progressed` with the tool's newest percentage, then once `finished`,
// `writeFailed`, `failed` or `gadgetChanged`.
class BurnJob : public QObject {
    Q_OBJECT
public:
    explicit BurnJob(BurnOrder order, QObject* parent = nullptr);

    void start();

signals:
    void progressed(double percent);
    // Written, and the gadget's report afterwards describes what was written wherever it
    // describes a stored animation. `foundAgain`: the gadget that answered after the write.
    void finished(const std::optional<DeviceInfo>& foundAgain);
    // The write, or the check after it, failed: what happened, and the gadget that
    // answered after the write.
    void writeFailed(const WriteFailure& failure, const std::optional<DeviceInfo>& foundAgain);
    // Nothing was written: the burn copy or the write could not be started.
    void failed(const QString& description);
    // Nothing was written: the port holds another gadget now, or none (`current` empty).
    void gadgetChanged(const std::optional<DeviceInfo>& current);

private:
    BurnOrder order_;
};

} // namespace zt3
