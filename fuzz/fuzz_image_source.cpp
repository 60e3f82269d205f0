// The image source over every codec: the first byte picks the type hint (formats without a
// signature are reached only through it), the rest is the data.

#include "FuzzSupport.h"
#include "io/ImageProperties.h"
#include "io/ImageSource.h"
#include "io/ImageTypes.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    orviafuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const QString types[] = {io::kTypePNG,     io::kTypeJPEG,     io::kTypeTIFF, io::kTypeGIF,
                                    io::kTypeWebP,    io::kTypeHEIC,     io::kTypeAVIF, io::kTypeJPEGXL,
                                    io::kTypeOpenEXR, io::kTypeJPEG2000, io::kTypeBMP,  io::kTypeTGA};
    if (size < 1) return 0;
    const QString &hint = types[data[0] % (sizeof types / sizeof types[0])];
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    auto source = io::ImageSource::createWithData(bytes, {{io::kSourceTypeIdentifierHint, hint}});
    if (!source) return 0;
    (void)source->copyProperties();
    const size_t count = std::min<size_t>(source->count(), 4);
    for (size_t i = 0; i < count; ++i) {
        (void)source->copyPropertiesAtIndex(i);
        (void)source->createImageAtIndex(i);
    }
    (void)source->createThumbnailAtIndex(0, {{io::kSourceThumbnailMaxPixelSize, 32}});
    return 0;
}
