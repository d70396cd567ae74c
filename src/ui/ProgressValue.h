#pragma once

class QProgressBar;

namespace zt3 {

// QProgressBar holds whole numbers, while progress is a double (50 % of a write shows
// 52.5). The bar shows the nearest whole number and keeps the exact value beside it.
void setProgressValue(QProgressBar* bar, double value);

// The exact value last given to setProgressValue, or the bar's own value when something
// has set the bar directly since.
double progressValue(const QProgressBar* bar);

} // namespace zt3
