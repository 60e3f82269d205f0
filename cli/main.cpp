#include "GVOrviaCLI.h"

#include "ae/AppleEvent.h"

#include <QCoreApplication>

int main(int argc, char **argv) {
    GVOrviaBundleID = ae::OrviaServiceName;
    // The words as typed, before the application object reads the command line.
    QStringList arguments;
    for (int index = 0; index < argc; ++index)
        arguments << QString::fromLocal8Bit(argv[index]);
    QCoreApplication application(argc, argv);
    return GVRunCLICommand(GVParseCLIArguments(arguments), argc, argv);
}
