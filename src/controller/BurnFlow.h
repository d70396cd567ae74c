#pragma once

#include "core/OrientationCompensation.h"
#include "devicelink/DeviceInfo.h"
#include "devicelink/WriteCheck.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <filesystem>
#include <optional>

namespace zt3 {

class DeviceFlow;
class EarlierWrite;
class FramingFlow;
class MaterialFlow;
class WorkbenchCore;
struct WriteFailure;

// Writing the prepared material to the gadget: the confirmation, the write (BurnJob),
// and what the scan after it found. The files must hold what the preview shows first,
// and a write left running by an earlier window keeps the burn off until it ends.
class BurnFlow : public QObject {
    Q_OBJECT
public:
    BurnFlow(WorkbenchCore& core, DeviceFlow& device, const MaterialFlow& material, FramingFlow& framing,
        const EarlierWrite& earlierWrite, QObject* parent = nullptr);

    void burn();
    // The alert of a failed write: what happened, the gadget's state and what to do, with
    // the tool's lines under its details; the phase line keeps the short form.
    void showWriteFailure(const WriteFailure& failure);

private:
    // What the confirmation named, which is what is written.
    struct Confirmed {
        DeviceInfo gadget;
        std::filesystem::path material;
        OrientationCompensation orientation;
        std::optional<std::int64_t> frameIntervalMs;
        WriteCheck check;
    };

    void confirm(const Confirmed& burn);
    void startProgramming(const Confirmed& burn);
    void showProgress(WriteCheck check, double percent);
    void finishProgramming(WriteCheck check, const std::optional<DeviceInfo>& foundAgain);
    void failProgramming(const WriteFailure& failure, const std::optional<DeviceInfo>& foundAgain);
    // The presence watch forgot the gadget: an open confirmation closes.
    void confirmedGadgetLost();
    // A burn refused because the gadget is no longer the one confirmed: another one, or
    // none (`current` empty), which is told as unplugged.
    void targetChanged(const std::optional<DeviceInfo>& current);
    void tellGadgetGone();

    WorkbenchCore& core_;
    DeviceFlow& device_;
    const MaterialFlow& material_;
    FramingFlow& framing_;
    const EarlierWrite& earlierWrite_;
    // Lives while the confirmation is open; deleting it closes the confirmation.
    QPointer<QObject> confirmation_;
};

} // namespace zt3
