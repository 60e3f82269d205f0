// A server process for the tests: its script runner prints to the process's standard output (as the
// sender of the real program may) and answers the script back, so that the tests can see that only
// the protocol reaches the output the process started with.
#include "GVMCPServer.h"

#include <cstdio>

int main(int argc, char **argv) {
    GVSetMCPScriptRunner([](const QString &script, QString *output, QString *) {
        std::printf("noise printed while running a script\n");
        std::fflush(stdout);
        *output = script;
        return true;
    });
    return GVRunMCPServer(argc, argv);
}
