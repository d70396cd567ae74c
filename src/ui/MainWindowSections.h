#pragma once

namespace zt3 {

class MainWindow;
struct MainWindowControls;

// Builds the window's whole tree of rows and sections into `window`, fills `controls`,
// and connects the controls to the window's signals.
void buildWindowTree(MainWindow* window, MainWindowControls& controls);

} // namespace zt3
