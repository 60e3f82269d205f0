#pragma once

// Installs what the tools supply to the canvas and the layers (the frame move of on-canvas objects,
// the canvas operations of the tools).
// The program calls it at start-up and the tests that need it call it too.
void GVToolsRegister();
