/*
 * Tests two small helpers. timeStamp turns a system_clock time into a UTC stamp with no colons and
 * no fraction of a second. setProgressValue and progressValue keep an exact double alongside the
 * whole number that a QProgressBar shows, and fall back to the bar's own value once something else
 * has set the bar.
 */
#include "ui/ProgressValue.h"
#include "controller/TimeStamp.h"

#include <QProgressBar>

#include <gtest/gtest.h>

#include <chrono>

namespace zt3 {
namespace {

    using namespace std::chrono;

    TEST(TimeStamp, IsUTCWithoutColons)
    {
        // The cases cover the epoch itself, a leap day and a second count above the 32-bit signed
        // range (4102444799).
        const struct {
            std::int64_t secondsSinceEpoch;
            const char* stamp;
        } cases[] {
            { 1714551330, "2024-05-01T081530Z" },
            { 0, "1970-01-01T000000Z" },
            { 951782400, "2000-02-29T000000Z" },
            { 4102444799, "2099-12-31T235959Z" },
        };
        for (const auto& c : cases)
            EXPECT_EQ(timeStamp(system_clock::time_point(seconds(c.secondsSinceEpoch))), c.stamp);
        // Fractions of a second never show.
        EXPECT_EQ(timeStamp(system_clock::time_point(seconds(1714551330) + milliseconds(999))), "2024-05-01T081530Z");
    }

    TEST(ProgressValue, KeepsTheExactValueBesideTheWholeNumber)
    {
        QProgressBar bar;
        bar.setRange(0, 100);
        const struct {
            double value;
            int shown;
        } cases[] { { 52.5, 53 }, { 41.1, 41 }, { 5, 5 }, { 43, 43 }, { 100, 100 }, { 0, 0 } };
        for (const auto& c : cases) {
            setProgressValue(&bar, c.value);
            EXPECT_EQ(bar.value(), c.shown);
            EXPECT_DOUBLE_EQ(progressValue(&bar), c.value);
        }
        // Set directly by someone else: the bar's own value wins over the stale exact one.
        setProgressValue(&bar, 52.5);
        bar.setValue(0);
        EXPECT_EQ(progressValue(&bar), 0);
        // A null bar reads as 0.
        EXPECT_EQ(progressValue(nullptr), 0);
    }

} // namespace
} // namespace zt3
