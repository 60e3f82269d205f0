// The native file as a whole: the input is written to a file and opened as a document (the
// database form, or the legacy property-list form when it starts like one).

#include "FuzzSupport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    orviafuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const QString path = orviafuzz::temporaryPath(QStringLiteral("input.orvia"));
    if (!orviafuzz::writeFile(path, QByteArray(reinterpret_cast<const char *>(data), qsizetype(size))))
        return 0;
    orviafuzz::openNativeFile(path);
    return 0;
}
