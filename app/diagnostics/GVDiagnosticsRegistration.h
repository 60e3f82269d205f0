#pragma once

// Makes the developer diagnostics reachable from scripts by name: the comparisons and the regression
// run on the application object, the test utilities, the pixel-buffer self-tests, the stroke harness
// and the truncated-text-field finder. They have no menu or window; the program calls this once at
// start-up (tests too). Main thread; repeated calls do nothing.
void GVDiagnosticsRegister();
