#include "GVOrviaCLI.h"

#include <cstdio>

// Built when the program has no automation-protocol server: the option is refused. A real server
// linked into the program replaces this definition.
__attribute__((weak)) int GVRunMCPServer(int argc, char **argv) {
    (void)argc;
    (void)argv;
    std::fputs("orviacli: -mcp is not available in this build\n", stderr);
    return 1;
}
