// libFuzzer target of the PSD reader: any bytes must read or fail cleanly. Built with clang when
// ORVIA_FUZZ is on (not part of the tests):
//   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DORVIA_FUZZ=ON -DORVIA_SANITIZE=ON
//   cmake --build build-fuzz --target fuzz_KLPSD && build-fuzz/app/psd/fuzz_KLPSD -max_total_time=60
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
