#pragma once

// Installs what the document's menu commands open in the window folder (the additional view
// window). Called once at start-up.
void GVInstallWindowDocumentActions();
