// A later start of the program in miniature: hands its command line to the running copy. Exits 0 when
// the running copy took it, 3 when there was none to take it (the program would run alone).
#include "ae/AppleEvent.h"
#include "shell/GVHandOver.h"

#include <QCoreApplication>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    return GVHandOverToRunningCopy(GVParseCommandLine(app.arguments().mid(1))) ? 0 : 3;
}
