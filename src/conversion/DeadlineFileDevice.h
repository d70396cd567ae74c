#pragma once

#include <QIODevice>

#include <chrono>
#include <cstdint>
#include <memory>
#include <stop_token>

namespace zt3 {

// A regular file opened already, for Qt's image readers on the calling thread, whose every
// read runs on a thread of its own (see runWithinDeadline) and is waited for at most until
// `deadline`: a mount that stopped answering keeps that thread, never the caller. Once a
// read passed the deadline, or `stop` was requested, every later read fails at once, and
// requireUninterrupted() says so. `keeper` holds `fd` open for as long as a read left
// behind may still use it. The file is read as it was measured: `size` bytes.
class DeadlineFileDevice : public QIODevice {
public:
    DeadlineFileDevice(int fd, std::shared_ptr<const void> keeper, std::uint64_t size,
        std::chrono::steady_clock::time_point deadline, std::stop_token stop);

    bool isSequential() const override { return false; }
    qint64 size() const override { return static_cast<qint64>(size_); }
    bool seek(qint64 position) override;

    // Throws the AppError ErrorKind::sourceStalled when a read passed the deadline, or
    // ConversionCancelled when the stop was requested while a read was waited for.
    void requireUninterrupted() const;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    enum class Interruption { none, stalled, stopped };
    int fd_;
    std::shared_ptr<const void> keeper_;
    std::uint64_t size_;
    std::chrono::steady_clock::time_point deadline_;
    std::stop_token stop_;
    std::uint64_t offset_ = 0;
    Interruption interruption_ = Interruption::none;
};

} // namespace zt3
