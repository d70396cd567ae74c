#pragma once

// The program's entry point: a command-line form when the arguments ask for one,
// the workbench window otherwise.
struct ZT3ToolMain {
    static int main(int argc, char** argv);
};
