#pragma once

#include <memory>

class QCoreApplication;

namespace zt3 {

// The application object of the window: takes the toolkit's own options (-platform,
// -style ...) out of argc and argv, quits when the last window closes, tells the desktop
// its menu entry (zt3tool.desktop and its icon) and speaks Qt's own Chinese.
std::unique_ptr<QCoreApplication> startWidgetApplication(int& argc, char** argv);

} // namespace zt3
