#pragma once

// Installs the PSD reader and writer as the document's PSD entry. The program and the tests call it
// once before any document opens.
void KLPSDRegister();
