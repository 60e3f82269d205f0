// libFuzzer target for the SVG reader: the input is SVG data; the parsed tree is walked and copied.
// Built by `make fuzz` as fuzz_svg and run by `make fuzz-run`, seeded with the documents of
// app/svg/tests/data.
#include "svg/GVSVGParser.h"

#include <QByteArray>
#include <cstdint>

namespace {
void walk(const GVSVGElement &element) {
    if (auto path = element.bezierPath()) path->bounds();
    element.calculatedOpacity();
    if (const GVSVGGroup *group = element.asGroup())
        for (const auto &child : group->children)
            walk(*child);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    ns::Error error;
    const auto document = GVSVGParser::parseData(input, &error);
    if (!document) return 0;
    walk(*document);
    document->copy();
    document->elementWithIdentifier(QStringLiteral("a"));
    return 0;
}
