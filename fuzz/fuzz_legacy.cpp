// The legacy property-list form of the native file: the input is read as that form's data, with its
// bitmap layers, raw and compressed pixels, sizes and grid settings.

#include "FuzzSupport.h"
#include "document/GVDocument.h"
#include "document/GVNativeFormat.h"
#include "ns/Error.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    orviafuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    {
        auto document = GVDocument::create();
        ns::Error error;
        if (document->readFromData(bytes, GVOrviaTypeIdentifier, &error)) (void)document->newCGImage();
        document->close();
    }
    orviafuzz::drainEvents();
    return 0;
}
