// libFuzzer target for the two readers of outside path data: the path property list (as stored in
// files) and SVG path data. The first byte chooses the reader; the rest is the input. Built by
// `make fuzz` as fuzz_path_data and run by `make fuzz-run`.
#include "bezier/KLBezierPath.h"
#include "ns/PropertyList.h"
#include "svg/GVSVGPath.h"

#include <QByteArray>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    const QByteArray input(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    KLBezierPathRef path;
    if (data[0] % 2 == 0) {
        const QVariant plist = ns::PropertyList::propertyListWithData(input);
        if (plist.typeId() != QMetaType::QVariantMap) return 0;
        path = KLBezierPath::KLBezierPathWithDictionary(plist.toMap());
    } else {
        path = GVSVGPath::KLBezierPathFromDAttribute(QString::fromUtf8(input), QRectF());
    }
    if (!path) return 0;
    path->bounds();
    path->anchorCount();
    path->containsPoint(QPointF(1, 1));
    path->lengthWithFidelity(4);
    path->propertyListRepresentation();
    GVSVGPath::flippedSVGDataForPath(*path, QRectF(0, 0, 100, 100));
    return 0;
}
