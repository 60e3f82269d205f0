// A later start of the program in miniature: hands its command line to the running copy. Exits 0 when
// the running copy took it (1 when a handed script failed), 3 when there was none to take it (the
// program would run alone).
#include "ae/AppleEvent.h"
#include "shell/GVHandOver.h"

#include <QCoreApplication>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    int status = 0;
    return GVHandOverToRunningCopy(GVParseCommandLine(app.arguments().mid(1)), &status) ? status : 3;
}
