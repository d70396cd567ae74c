#include "ZT3ToolMain.h"

#include "controller/WindowApplication.h"
#include "CommandLine.h"

#include <iostream>
#include <string>
#include <vector>

int ZT3ToolMain::main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv, argv + argc);
    if (const auto status = zt3::runCommandLine(arguments, std::cout, std::cerr))
        return *status;
    return zt3::runWindowApplication(argc, argv);
}
