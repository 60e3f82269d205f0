#pragma once

// Every registration the program makes before its first document opens, above the start-up
// registrations of GVStartup.h: the services of files that are not images, the document window's
// classes and palettes, the layers list's rows, the dialogs, the tools, the canvas's view state and
// the window's document actions. main() calls it; the tests of the whole program make the same calls.
// Main thread.
void GVRegisterProgram();
