#pragma once

class QWidget;

namespace zt3 {

class MainWindow;
struct MainWindowControls;

// Builds the window's whole tree of rows and sections into `page`, fills `controls`, and
// connects the controls to the signals of `window`.
void buildWindowTree(MainWindow* window, QWidget* page, MainWindowControls& controls);

} // namespace zt3
