// Property lists in every format the system reads (XML and binary), and writing back what was read.

#include "FuzzSupport.h"
#include "ns/PropertyList.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    orviafuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    ns::PropertyList::Format format;
    const QVariant list = ns::PropertyList::propertyListWithData(bytes, &format);
    if (!list.isValid()) return 0;
    // What was read must write back in both forms.
    (void)ns::PropertyList::dataWithPropertyList(list, ns::PropertyList::Format::XML);
    (void)ns::PropertyList::dataWithPropertyList(list, ns::PropertyList::Format::Binary);
    return 0;
}
