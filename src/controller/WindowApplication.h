#pragma once

namespace zt3 {

// Starts the window application with a new Workbench and runs its event loop.
int runWindowApplication(int argc, char** argv);

} // namespace zt3
