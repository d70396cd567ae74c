#pragma once

#include <QObject>

namespace zt3 {

class WorkbenchCore;
struct RecordedWrite;
struct WriteFailure;

// A write left running by an earlier window (killed mid-burn): shown while it runs, the
// burn kept off until it ends, then its end reported once and its record forgotten.
// Looked for at start and on each tick while it runs.
class EarlierWrite : public QObject {
    Q_OBJECT
public:
    explicit EarlierWrite(WorkbenchCore& core, QObject* parent = nullptr);

    bool runs() const { return runs_; }
    void lookForIt();

signals:
    // It ended in a failure, told as a failed burn is.
    void failed(const WriteFailure& failure);

private:
    void report(const RecordedWrite& write);

    WorkbenchCore& core_;
    bool runs_ = false;
};

} // namespace zt3
