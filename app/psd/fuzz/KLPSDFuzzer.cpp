// libFuzzer target of the PSD reader: any bytes must read or fail cleanly. Built by `make fuzz` as
// fuzz_psd (see fuzz/CMakeLists.txt) and run by `make fuzz-run`.
#include "psd/KLPSD.h"
#include "psd/KLPSDDescriptor.h"
#include "psd/KLPSDStream.h"
#include "psd/KLPSDTextEngineParser.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    ns::Error error;
    KLPSD::imageWithData(bytes, &error);
    KLPSD::compositeImageWithData(bytes, nullptr);
    auto stream = KLPSDStream::PSDStreamForReadingData(bytes);
    try {
        KLPSDDescriptor::descriptorWithStream(*stream, nullptr);
    } catch (const KLPSDStreamOverrun &) {
    }
    KLPSDTextEngineParser parser;
    parser.parseData(bytes);
    return 0;
}
