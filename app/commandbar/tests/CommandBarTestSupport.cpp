// The command bar's tests run with the application object as the process's application (the "nb"
// command finds the current document through it), on a private session bus.
#include "shell/GVApplication.h"

QApplication *orviaMakeTestApplication(int &argc, char **argv) {
    return new GVApplication(argc, argv);
}
extern const bool orviaTestUsesPrivateSessionBus = true;
