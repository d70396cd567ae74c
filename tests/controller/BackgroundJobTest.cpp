#include "controller/BackgroundJob.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <stop_token>
#include <vector>

namespace zt3::testing {
namespace {

    // Holds the work on its thread until the test lets it go.
    class Gate {
    public:
        void wait()
        {
            std::unique_lock hold(lock_);
            opened_.wait(hold, [this] { return open_; });
        }
        void open()
        {
            {
                const std::lock_guard hold(lock_);
                open_ = true;
            }
            opened_.notify_all();
        }

    private:
        std::mutex lock_;
        std::condition_variable opened_;
        bool open_ = false;
    };

    // What the work and the delivery saw.
    struct Seen {
        std::atomic<QThread*> workThread = nullptr;
        std::atomic<bool> workEnded = false;
        int deliveries = 0;
        QThread* deliveryThread = nullptr;
        std::optional<int> delivered;
    };

    enum class Moment { beforeStart, whileRunning, afterWorkEnded };

    struct Case {
        const char* name;
        bool stop;            // a stop is requested at `moment`
        bool destroyReceiver; // the receiver is destroyed at `moment`
        Moment moment;
        bool delivered;
    };

    void PrintTo(const Case& given, std::ostream* out) { *out << given.name; }

    class BackgroundJobTest : public ::testing::TestWithParam<Case> {};

    // Whatever happens meanwhile, the work runs on the pool to its end; its outcome reaches
    // the main thread exactly once, and only while the receiver exists and no stop was
    // requested, also when the stop or the destruction comes after the work has ended but
    // before the main thread took the outcome.
    TEST_P(BackgroundJobTest, DeliversOnTheMainThreadOnlyToAReceiverThatWaits)
    {
        const auto& given = GetParam();
        auto receiver = std::make_unique<QObject>();
        std::stop_source stop;
        Gate gate;
        Seen seen;
        const auto happen = [&](Moment moment) {
            if (moment != given.moment)
                return;
            if (given.stop)
                stop.request_stop();
            if (given.destroyReceiver)
                receiver.reset();
        };

        happen(Moment::beforeStart);
        runInBackground(
            receiver.get(),
            [&seen, &gate] {
                seen.workThread = QThread::currentThread();
                gate.wait();
                seen.workEnded = true;
                return 42;
            },
            [&seen](int outcome) {
                ++seen.deliveries;
                seen.deliveryThread = QThread::currentThread();
                seen.delivered = outcome;
            },
            stop.get_token());
        happen(Moment::whileRunning);
        gate.open();
        ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(30000));
        happen(Moment::afterWorkEnded);
        // The outcome is queued by now; one round of the event loop hands it over.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();

        EXPECT_TRUE(seen.workEnded);
        EXPECT_NE(seen.workThread, QCoreApplication::instance()->thread());
        if (given.delivered) {
            EXPECT_EQ(seen.deliveries, 1);
            EXPECT_EQ(seen.delivered, 42);
            EXPECT_EQ(seen.deliveryThread, QCoreApplication::instance()->thread());
        } else {
            EXPECT_EQ(seen.deliveries, 0);
        }
    }

    INSTANTIATE_TEST_SUITE_P(Moments, BackgroundJobTest,
        ::testing::Values(Case { "NothingHappens", false, false, Moment::whileRunning, true },
            Case { "StoppedBeforeStart", true, false, Moment::beforeStart, false },
            Case { "StoppedWhileRunning", true, false, Moment::whileRunning, false },
            Case { "StoppedAfterTheWorkEnded", true, false, Moment::afterWorkEnded, false },
            Case { "ReceiverDestroyedWhileRunning", false, true, Moment::whileRunning, false },
            Case { "ReceiverDestroyedAfterTheWorkEnded", false, true, Moment::afterWorkEnded, false }),
        [](const auto& info) { return std::string(info.param.name); });

    // A step handed over from a worker thread runs on the main thread, in the order the
    // steps were handed, and not at all once its receiver is gone.
    TEST(DeliverOnMainThread, RunsInOrderOnTheMainThreadWhileTheReceiverExists)
    {
        auto kept = std::make_unique<QObject>();
        auto dropped = std::make_unique<QObject>();
        std::vector<int> ran;
        std::vector<QThread*> threads;
        Gate gate;
        QThreadPool::globalInstance()->start([&, kept = QPointer(kept.get()), dropped = QPointer(dropped.get())] {
            gate.wait();
            for (int step = 0; step < 3; ++step) {
                deliverOnMainThread(kept, {}, [&, step] {
                    ran.push_back(step);
                    threads.push_back(QThread::currentThread());
                });
                deliverOnMainThread(dropped, {}, [&] { ran.push_back(-1); });
            }
        });
        dropped.reset();
        gate.open();
        ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(30000));
        QCoreApplication::processEvents();

        EXPECT_EQ(ran, (std::vector<int> { 0, 1, 2 }));
        for (auto* thread : threads)
            EXPECT_EQ(thread, QCoreApplication::instance()->thread());
    }

} // namespace
} // namespace zt3::testing
