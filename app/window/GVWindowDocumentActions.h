#pragma once

// Installs what the document's menu commands open in the window folder (the additional view
// window) and what the document's scripting commands ask of the canvas and the document window
// (GVDocumentScriptingServices). Called once at start-up.
void GVInstallWindowDocumentActions();
