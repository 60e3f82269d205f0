#pragma once

// Installs what the layers' file export needs of the document subsystem (GVLayerFileServices): the
// application's image encoder and writer, and the writer of one-layer native files. The program
// calls it at start-up; tests that export layers call it too.
void GVInstallDocumentExportServices();
