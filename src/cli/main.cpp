/*
 * Hands the process arguments to ZT3ToolMain and returns its exit status.
 */
#include "ZT3ToolMain.h"

int main(int argc, char** argv)
{
    return ZT3ToolMain::main(argc, argv);
}
