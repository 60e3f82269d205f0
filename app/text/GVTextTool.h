#pragma once

#include <memory>

class GVTextArea;

// Installs the text tool's presses into the canvas (GVTextRegister calls it).
void GVInstallTextTool();
// The text the text tool is editing now; none when no text is being edited.
std::shared_ptr<GVTextArea> GVTextToolEditingText();
