#pragma once

// Installs the image encoder where the lower folders declared it: the document's export (every
// encoder option, the document as data provider, Cancel of the progress sheet, the encoder's error
// text in the "Could Not Export" alert), the layers' file export (GVLayerFileServices) and the WebP
// and JPEG XL encoders of the image helpers. The program and the tests call it once at start-up,
// after the document's own export services.
void KLImageEncoderRegister();
