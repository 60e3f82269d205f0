#pragma once

// The command bar's registrations: its classes for scripts, the installation at the end of the
// launch (the harvest of the main menu on a background thread, sent to the main thread), and the "/"
// key of the document window opening the bar. app/main.cpp and the tests' setup call it. Main thread.
void GVCommandBarRegister();
