/*
 * Reframes one decoded material, and writes it to its files, on the background pool, one task at a
 * time. `request` keeps only the newest framing in `waiting_`, and `startNext` picks the next
 * task. A waiting framing that differs from `shown_` is framed first; otherwise, if `written_`
 * lags behind `shown_`, the shown image is written. Each finished or failed task clears
 * `running_`, and each finished one calls `startNext` again, so the chain runs until nothing waits
 * and the files match the preview.
 */
#include "FramingJob.h"

#include "BackgroundJob.h"
#include "conversion/FrameRendering.h"
#include "conversion/Preparation.h"
#include "core/AppError.h"
#include "texts/Texts.h"

#include <utility>
#include <variant>

namespace zt3 {

namespace {
    // Carries an exception's words back to the main thread inside the variant, as plain values.
    struct TaskFailure {
        QString description;
        QString details;
    };

    // Runs `task` on the pool; its outcome, or how it failed, is handed to `done` or
    // `failed` on the main thread while the job still exists.
    template <typename Task, typename Done, typename Failed>
    void runOffMainThread(FramingJob* owner, Task task, Done done, Failed failed)
    {
        using Made = decltype(task());
        runInBackground(
            owner,
            [task = std::move(task)]() mutable -> std::variant<Made, TaskFailure> {
                try {
                    return task();
                } catch (const std::exception& error) {
                    // Only an AppError supplies details; any other exception gives empty details.
                    const auto* appError = dynamic_cast<const AppError*>(&error);
                    return TaskFailure { describe(error),
                        appError ? QString::fromStdString(appError->data().details) : QString() };
                }
            },
            [done = std::move(done), failed = std::move(failed)](std::variant<Made, TaskFailure> outcome) mutable {
                if (auto* made = std::get_if<Made>(&outcome))
                    done(std::move(*made));
                else
                    failed(std::get<TaskFailure>(outcome));
            });
    }
}

FramingJob::FramingJob(std::shared_ptr<const DecodedSource> decoded, MaterialFiles files, const ScreenProfile& profile,
    const Framing& framing, std::string rgb565, QObject* parent)
    : QObject(parent)
    , decoded_(std::move(decoded))
    , files_(std::move(files))
    , profile_(profile)
    , shown_(framing)
    , shownImage_(rgb565)
    , written_(framing)
    , writtenImage_(std::move(rgb565))
{
}

void FramingJob::request(const Framing& framing)
{
    // A request that came earlier and has not started is dropped. During a drag of three moves
    // while one framing runs, only the third is framed next.
    waiting_ = framing;
    startNext();
}

bool FramingJob::isSettled() const
{
    return !running_ && !waiting_ && shown_ == written_;
}

void FramingJob::startNext()
{
    // A finished task calls `startNext` again, so a request made meanwhile is not lost.
    if (running_)
        return;
    if (waiting_) {
        const Framing next = *std::exchange(waiting_, std::nullopt);
        // A request equal to what is shown makes no new image, but it still falls through to the
        // write below.
        if (next != shown_)
            return frame(next);
    }
    if (shown_ != written_)
        write();
}

void FramingJob::frame(const Framing& framing)
{
    running_ = true;
    runOffMainThread(
        this, [decoded = decoded_, framing, profile = profile_] { return frameAnimation(*decoded, framing, profile); },
        [this, framing](std::string rgb565) { madeImage(framing, std::move(rgb565)); },
        [this](const TaskFailure& failure) { taskFailed(false, failure.description, failure.details); });
}

void FramingJob::write()
{
    running_ = true;
    runOffMainThread(
        this,
        [image = shownImage_, files = files_, profile = profile_] {
            writeAnimationFiles(image, files.raw, files.preview, profile, files.turnedPreviews);
            // The `true` only gives the write a value type, since the variant cannot hold `void`.
            return true;
        },
        [this, framing = shown_](bool) { wroteFiles(framing); },
        [this](const TaskFailure& failure) { taskFailed(true, failure.description, failure.details); });
}

void FramingJob::madeImage(const Framing& framing, std::string rgb565)
{
    running_ = false;
    shown_ = framing;
    shownImage_ = std::move(rgb565);
    emit framed(shown_, shownImage_);
    startNext();
}

void FramingJob::wroteFiles(const Framing& framing)
{
    running_ = false;
    written_ = framing;
    // This holds because no framing starts while the write runs, so `shownImage_` is still the
    // image that was written.
    writtenImage_ = shownImage_;
    emit written(written_);
    startNext();
}

void FramingJob::taskFailed(bool writing, const QString& description, const QString& details)
{
    running_ = false;
    // What waits was asked on top of what failed: it goes too, and the preview returns to
    // what the files hold, so that the burn never sends something else than it shows.
    waiting_.reset();
    // If a framing fails while the files already match the preview, there is nothing to roll back.
    if (writing || shown_ != written_) {
        shown_ = written_;
        shownImage_ = writtenImage_;
        emit framed(shown_, shownImage_);
    }
    emit failed(description, details);
}

} // namespace zt3
