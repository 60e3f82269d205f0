/*
 * Restores a line graphic from its dictionary and builds the path to stroke. An archived path,
 * once loaded, takes precedence; otherwise the line runs from the start point to an end point
 * computed from the current bounds.
 */
#include "OVLine.h"

#include "OVLayer.h"
#include "ns/Geometry.h"
#include "ns/KeyedArchive.h"

void OVLine::loadPropertyListRepresentation(const QVariantMap &dictionary) {
    OVGraphic::loadPropertyListRepresentation(dictionary);
    startsAtLowerLeft_ = OVPropertyList::isYES(dictionary, OVLineStartsAtLowerLeftKey);
    if (auto text = OVPropertyList::string(dictionary, OVStartPoint))
        startPoint_ = ns::pointFromString(*text);
    const QByteArray data = OVPropertyList::data(dictionary, OVPathKey).value_or(QByteArray());
    // Only the old typed stream is accepted here; with any other data path_ keeps its value and
    // the work of unarchiving is skipped.
    if (!ns::TypedStream::isTypedStream(data)) return;
    ns::ArchiveReadLimits limits;
    limits.admitPaths = true;
    const QVariant value = OVPropertyList::unarchived(data, limits);
    if (value.metaType() != QMetaType::fromType<ns::ArchivedPath>()) return;
    QPainterPath path;
    // An element with the wrong number of points is skipped, which keeps the indexing below within
    // range.
    for (const ns::ArchivedPath::Element &element : value.value<ns::ArchivedPath>().elements) {
        const auto &p = element.points;
        switch (element.kind) {
        case ns::ArchivedPath::Kind::Move:
            if (p.size() == 1) path.moveTo(p[0]);
            break;
        case ns::ArchivedPath::Kind::Line:
            if (p.size() == 1) path.lineTo(p[0]);
            break;
        case ns::ArchivedPath::Kind::Curve:
            if (p.size() == 3) path.cubicTo(p[0], p[1], p[2]);
            break;
        case ns::ArchivedPath::Kind::Close:
            path.closeSubpath();
            break;
        }
    }
    path_ = path;
}

QPointF OVLine::endPointFromBounds(const QRectF &bounds) const {
    const double left = bounds.left(), right = bounds.left() + bounds.width();
    const double top = bounds.top(), bottom = bounds.top() + bounds.height();
    // For bounds at (10, 20) sized 100 × 50, the unflagged diagonal joins (10, 20) and (110, 70),
    // the flagged one (10, 70) and (110, 20).
    const double y1 = startsAtLowerLeft_ ? bottom : top, y2 = startsAtLowerLeft_ ? top : bottom;
    if (startPoint_ == QPointF(left, y1)) return QPointF(right, y2);
    // Any start point other than the left corner ends the line at that left corner.
    return QPointF(left, y1);
}

std::optional<OVBezierPath> OVLine::bezierPath() const {
    OVBezierPath path;
    if (path_) {
        // A stored path keeps its own line width, which the old archive does not carry: the default.
        path.path = *path_;
        return path;
    }
    path.path.moveTo(startPoint_);
    path.path.lineTo(endPoint());
    path.lineWidth = lineWidth_;
    return path;
}
