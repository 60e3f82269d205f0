#pragma once

// Installs the paste of rich and plain text into the document (GVTextRegister calls it).
void GVInstallTextPaste();
