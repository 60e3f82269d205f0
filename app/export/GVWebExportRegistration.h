#pragma once

// Installs the save-options accessory under the document's save and export panels, the export window behind
// the document's export command and the presets behind the application's Export Presets menu (which is
// rebuilt after every write of the presets file). The program and the tests call it once at start-up.
void GVWebExportRegister();
