// The intents' tests run with the application object as the process's application, on a private
// session bus (the test main starts it).
#include "shell/GVApplication.h"

QApplication *orviaMakeTestApplication(int &argc, char **argv) {
    return new GVApplication(argc, argv);
}
extern const bool orviaTestUsesPrivateSessionBus = true;
