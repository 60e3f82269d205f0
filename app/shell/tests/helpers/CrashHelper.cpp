// Installs the crash handler with the folder given and faults.
#include "shell/GVCrashReporter.h"

#include <QCoreApplication>
#include <csignal>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    GVInstallCrashHandler(QString::fromLocal8Bit(argv[1]));
    raise(SIGSEGV);
    return 0;
}
