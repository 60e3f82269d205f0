// libFuzzer target of the ABR brush-set reader: any bytes must read or fail cleanly. Built by
// `make fuzz` as fuzz_abr (see fuzz/CMakeLists.txt) and run by `make fuzz-run`.
#include "brushes/KLABR.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    ns::Error error;
    if (auto abr = KLABR::brushesWithData(bytes, &error))
        for (const KLPSBrushPtr &brush : abr->brushes)
            (void)brush->description();
    return 0;
}
