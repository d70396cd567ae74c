/*
 * Keeps the exact double in a dynamic property beside the bar's rounded int, and trusts that
 * property only while it still rounds to the bar's value.
 */
#include "ProgressValue.h"

#include <QProgressBar>
#include <QVariant>

#include <cmath>

namespace zt3 {

namespace {
    constexpr const char* exactValueProperty = "zt3ExactValue";
}

void setProgressValue(QProgressBar* bar, double value)
{
    if (!bar)
        return;
    bar->setProperty(exactValueProperty, value);
    bar->setValue(static_cast<int>(std::lround(value)));
}

double progressValue(const QProgressBar* bar)
{
    if (!bar)
        return 0;
    const auto exact = bar->property(exactValueProperty);
    // For example, 52.5 is stored and shown as 53; after bar->setValue(60), 53 differs from 60 and
    // 60 is returned.
    if (exact.isValid() && std::lround(exact.toDouble()) == bar->value())
        return exact.toDouble();
    return bar->value();
}

} // namespace zt3
