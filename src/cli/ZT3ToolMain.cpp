/*
 * Tries each way of running in turn and returns the first status any of them gives. Only a command
 * line that none of them settles opens the window.
 */
#include "ZT3ToolMain.h"

#include "CommandLine.h"
#include "HelpAndVersion.h"
#include "WindowArguments.h"
#include "WindowWithoutDisplay.h"
#include "controller/WindowApplication.h"

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

int ZT3ToolMain::main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv, argv + argc);
    if (const auto status = zt3::runCommandLine(arguments, std::cout, std::cerr))
        return *status;
    if (const auto status = zt3::runHelpOrVersion(arguments, std::cout))
        return *status;
    if (const auto status = zt3::refuseWindowArguments(arguments, std::cerr))
        return *status;
    if (const auto status = zt3::refuseWindowWithoutDisplay(std::getenv, arguments, std::cerr))
        return *status;
    // Installed just before the window application is made, so that a display failure during Qt's
    // start ends with one line.
    zt3::endCleanlyWhenTheDisplayFails();
    return zt3::runWindowApplication(argc, argv);
}
