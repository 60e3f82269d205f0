// The path stand-in: elements kept as the platform keeps them (one per move, line, cubic and close),
// with Qt doing the geometry that it does exactly: point containment and the stroke outline. Bounds
// are measured from the elements themselves (cg/PathBounds.h), without a conversion.
#include "cg/Path.h"
#include <algorithm>

#include "cg/Context.h"
#include "cg/PathBounds.h"

#include <QPainterPathStroker>
#include <cmath>
#include <limits>

namespace cg {

namespace {

// An infinite origin with zero size stands for "no bounds". A path holding just one move to (3, 4)
// has control point bounds at (3, 4), also of zero size, so callers must test the origin, not the
// size, to tell the two apart.
QRectF nullRect() {
    const double inf = std::numeric_limits<double>::infinity();
    return QRectF(inf, inf, 0, 0);
}

Qt::FillRule qtRule(FillRule rule) {
    return rule == FillRule::EvenOdd ? Qt::OddEvenFill : Qt::WindingFill;
}

} // namespace

// The start is remembered because a close element carries no point of its own; currentPoint()
// answers with it after a close.
void Path::moveTo(QPointF p) {
    elements_.push_back({PathElementType::MoveTo, {p, QPointF(), QPointF()}});
    subpathStart_ = p;
}

// Raises the quadratic to the same curve as a cubic, each control point lying two thirds of the
// way from an end to the quadratic's control. From (0, 0) with control (3, 3) and end (6, 0), the
// controls are (2, 2) and (4, 2). The start is the current point, which is the origin on an empty
// path.
void Path::quadTo(QPointF control, QPointF end) {
    const QPointF start = currentPoint();
    curveTo(start + 2.0 / 3.0 * (control - start), end + 2.0 / 3.0 * (control - end), end);
}

void Path::closePath() {
    elements_.push_back({PathElementType::Close, {}});
}

// Goes through the building methods instead of pushing the element, so that subpathStart_ follows
// each move.
void Path::appendElement(const PathElement &element) {
    switch (element.type) {
    case PathElementType::MoveTo:
        moveTo(element.points[0]);
        break;
    case PathElementType::LineTo:
        lineTo(element.points[0]);
        break;
    case PathElementType::CurveTo:
        curveTo(element.points[0], element.points[1], element.points[2]);
        break;
    case PathElementType::Close:
        closePath();
        break;
    }
}

void Path::append(const Path &other) {
    for (const PathElement &e : other.elements_)
        appendElement(e);
}

void Path::removeAllPoints() {
    elements_.clear();
    subpathStart_ = QPointF();
}

void Path::transform(const QTransform &t) {
    for (PathElement &e : elements_)
        for (QPointF &p : e.points)
            p = t.map(p);
    // Without this, a path that ends in a close would report its current point at the place before
    // the transform.
    subpathStart_ = t.map(subpathStart_);
}

// Returns the element type as an integer, or -1 with the buffer untouched when the index is out of
// range. A non-null buffer must hold three points whatever the type, since all three slots are
// written; those the type does not use carry no meaning.
int Path::elementAtIndex(int index, QPointF *points) const {
    if (index < 0 || index >= elementCount()) return -1;
    const PathElement &e = elements_[size_t(index)];
    if (points)
        for (int i = 0; i < 3; ++i)
            points[i] = e.points[size_t(i)];
    return int(e.type);
}

QPointF Path::currentPoint() const {
    if (elements_.empty()) return QPointF();
    const PathElement &e = elements_.back();
    switch (e.type) {
    case PathElementType::CurveTo:
        return e.points[2];
    case PathElementType::Close:
        return subpathStart_;
    default:
        return e.points[0];
    }
}

QRectF Path::bounds() const {
    if (elements_.empty()) return nullRect();
    return tightBoundsOfElements([this](const auto &visit) {
        for (const PathElement &e : elements_)
            visit(e);
    });
}

// Boxes the control points as well as the ends, so it can exceed the curve. A cubic from (0, 0) to
// (10, 0) with controls (0, 10) and (10, 10) rises to y = 7.5, yet the box reaches y = 10.
QRectF Path::controlPointBounds() const {
    if (elements_.empty()) return nullRect();
    double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
    const auto add = [&](QPointF p) {
        x0 = std::min(x0, p.x());
        y0 = std::min(y0, p.y());
        x1 = std::max(x1, p.x());
        y1 = std::max(y1, p.y());
    };
    for (const PathElement &e : elements_) {
        // A close has placeholder points, and counting them would stretch the box to somewhere the
        // path never goes.
        if (e.type == PathElementType::Close) continue;
        add(e.points[0]);
        if (e.type == PathElementType::CurveTo) {
            add(e.points[1]);
            add(e.points[2]);
        }
    }
    // The limits are still inverted when nothing was added, as with a path made of closes alone.
    if (x0 > x1) return nullRect();
    return QRectF(x0, y0, x1 - x0, y1 - y0);
}

// Uses the caller's rule, not the path's own winding rule. The Qt path is rebuilt on every call,
// which matters when testing many points.
bool Path::contains(QPointF p, FillRule rule) const {
    if (elements_.empty()) return false;
    return toQPainterPath(rule).contains(p);
}

void Path::fill(Context &context) const {
    context.fillPath(toQPainterPath(), qtRule(windingRule_));
}

// The save and restore keep the caller's line width, cap, join and miter limit from being replaced
// by this path's.
void Path::stroke(Context &context) const {
    context.saveGState();
    context.setLineWidth(lineWidth_);
    context.setLineCap(lineCap_);
    context.setLineJoin(lineJoin_);
    context.setMiterLimit(miterLimit_);
    context.strokePath(toQPainterPath());
    context.restoreGState();
}

// Not bracketed by a save and restore as stroke() is, because restoring would drop the clip at
// once; the caller does the saving.
void Path::clip(Context &context) const {
    context.clipToPath(toQPainterPath(), qtRule(windingRule_));
}

QPainterPath Path::toQPainterPath() const {
    return toQPainterPath(windingRule_);
}

QPainterPath Path::toQPainterPath(FillRule rule) const {
    QPainterPath qp;
    qp.setFillRule(qtRule(rule));
    // Room for every element at once (a curve takes three, a close may add a line), so that a long
    // path is not copied as it grows.
    size_t room = 1;
    // A move, two lines, a curve and a close give 1 + 1 + 2 + 3 + 2 = 9. The second place for a
    // close leaves space for the move Qt inserts when drawing continues straight after it.
    for (const PathElement &e : elements_)
        room += e.type == PathElementType::CurveTo ? 3 : e.type == PathElementType::Close ? 2 : 1;
    // The limit is applied before the cast, as a larger total would not fit an int.
    qp.reserve(int(std::min<size_t>(room, size_t(std::numeric_limits<int>::max()))));
    for (const PathElement &e : elements_) {
        switch (e.type) {
        case PathElementType::MoveTo:
            qp.moveTo(e.points[0]);
            break;
        case PathElementType::LineTo:
            qp.lineTo(e.points[0]);
            break;
        case PathElementType::CurveTo:
            qp.cubicTo(e.points[0], e.points[1], e.points[2]);
            break;
        case PathElementType::Close:
            qp.closeSubpath();
            break;
        }
    }
    return qp;
}

// Qt paths have no close element, so a subpath that ends where it began is taken as closed. The
// line back to the start is kept: a rectangle of five elements returns from a round trip with six,
// and the two do not compare equal.
Path Path::fromQPainterPath(const QPainterPath &qp) {
    Path path;
    path.setWindingRule(qp.fillRule() == Qt::OddEvenFill ? FillRule::EvenOdd : FillRule::NonZero);
    QPointF start;
    bool open = false;
    const auto closeIfReturned = [&] {
        // A subpath of a lone move trivially ends at its start, so it is excluded.
        if (open && path.elements_.size() > 0 && path.elements_.back().type != PathElementType::MoveTo &&
            path.currentPoint() == start)
            path.closePath();
        open = false;
    };
    for (int i = 0; i < qp.elementCount(); ++i) {
        const QPainterPath::Element e = qp.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            closeIfReturned();
            start = QPointF(e.x, e.y);
            path.moveTo(start);
            open = true;
            break;
        case QPainterPath::LineToElement:
            path.lineTo(QPointF(e.x, e.y));
            break;
        case QPainterPath::CurveToElement:
            // Qt stores a cubic as three consecutive elements: the first control, then the second
            // control and the end as data elements. All three are read here and the two data
            // elements skipped; an incomplete trio is dropped.
            if (i + 2 < qp.elementCount()) {
                const QPainterPath::Element c2 = qp.elementAt(i + 1), end = qp.elementAt(i + 2);
                path.curveTo(QPointF(e.x, e.y), QPointF(c2.x, c2.y), QPointF(end.x, end.y));
                i += 2;
            }
            break;
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
    // The last subpath has no following move to trigger its check.
    closeIfReturned();
    return path;
}

// An empty path, or a width that is zero, negative or NaN, gives an empty outline.
Path Path::strokedOutline(double width, LineCap cap, LineJoin join, double miterLimit) const {
    Path outline;
    if (elements_.empty() || !(width > 0)) return outline;
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(cap == LineCap::Round    ? Qt::RoundCap
                        : cap == LineCap::Square ? Qt::SquareCap
                                                 : Qt::FlatCap);
    // SvgMiterJoin applies the limit the platform's way (bevel beyond it); Qt::MiterJoin ignores it.
    stroker.setJoinStyle(join == LineJoin::Round   ? Qt::RoundJoin
                         : join == LineJoin::Bevel ? Qt::BevelJoin
                                                   : Qt::SvgMiterJoin);
    stroker.setMiterLimit(miterLimit);
    outline = fromQPainterPath(stroker.createStroke(toQPainterPath(FillRule::NonZero)));
    // A stroke's outline can overlap itself, and the even-odd rule would leave holes there.
    outline.setWindingRule(FillRule::NonZero);
    return outline;
}

// Compares geometry alone; the winding rule and line settings play no part.
bool Path::operator==(const Path &other) const {
    if (elements_.size() != other.elements_.size()) return false;
    for (size_t i = 0; i < elements_.size(); ++i) {
        const PathElement &a = elements_[i], &b = other.elements_[i];
        if (a.type != b.type) return false;
        // Unused slots are ignored because transform() maps them too: a close moved by (5, 5)
        // holds different placeholders from a fresh one.
        const int n = a.type == PathElementType::CurveTo ? 3 : a.type == PathElementType::Close ? 0 : 1;
        for (int k = 0; k < n; ++k)
            if (a.points[size_t(k)] != b.points[size_t(k)]) return false;
    }
    return true;
}

} // namespace cg

namespace cg {

namespace {
// The distance of a cubic's control point from the end of a quarter ellipse, per unit radius.
constexpr double kQuarterArcControl = 0.55228474983079339840;
} // namespace

// Normalizing first gives a rectangle of negative size the same start corner and direction as its
// positive twin. The close supplies the fourth side.
void Path::appendBezierPathWithRect(const QRectF &r) {
    const QRectF rect = r.normalized();
    moveTo(rect.topLeft());
    lineTo(QPointF(rect.right(), rect.top()));
    lineTo(rect.bottomRight());
    lineTo(QPointF(rect.left(), rect.bottom()));
    closePath();
}

void Path::appendBezierPathWithRoundedRect(const QRectF &r, double xRadius, double yRadius) {
    const QRectF rect = r.normalized();
    // Each radius is limited on its own, so corners may turn elliptical: radii of 30 in a 100 by
    // 20 rectangle become 30 and 10.
    const double rx = std::min(xRadius, rect.width() / 2);
    const double ry = std::min(yRadius, rect.height() / 2);
    // Written as negated tests so that a NaN radius also ends up as a plain rectangle.
    if (!(rx > 0) || !(ry > 0)) {
        appendBezierPathWithRect(rect);
        return;
    }
    const double kx = rx * kQuarterArcControl, ky = ry * kQuarterArcControl;
    const double x0 = rect.left(), y0 = rect.top(), x1 = rect.right(), y1 = rect.bottom();
    moveTo(QPointF(x0 + rx, y0));
    lineTo(QPointF(x1 - rx, y0));
    // With a radius of 10, kx is about 5.52, which puts the first control about 4.48 short of the
    // right edge.
    curveTo(QPointF(x1 - rx + kx, y0), QPointF(x1, y0 + ry - ky), QPointF(x1, y0 + ry));
    lineTo(QPointF(x1, y1 - ry));
    curveTo(QPointF(x1, y1 - ry + ky), QPointF(x1 - rx + kx, y1), QPointF(x1 - rx, y1));
    lineTo(QPointF(x0 + rx, y1));
    curveTo(QPointF(x0 + rx - kx, y1), QPointF(x0, y1 - ry + ky), QPointF(x0, y1 - ry));
    lineTo(QPointF(x0, y0 + ry));
    curveTo(QPointF(x0, y0 + ry - ky), QPointF(x0 + rx - kx, y0), QPointF(x0 + rx, y0));
    closePath();
}

// Four quarter arcs from the right-hand extreme, heading towards larger y. For a 20 by 10
// rectangle at the origin they pass (20, 5), (10, 10), (0, 5) and (10, 0), ending on the start so
// that the close adds no visible edge.
void Path::appendBezierPathWithOvalInRect(const QRectF &r) {
    const QRectF rect = r.normalized();
    const double rx = rect.width() / 2, ry = rect.height() / 2;
    const double cx = rect.center().x(), cy = rect.center().y();
    const double kx = rx * kQuarterArcControl, ky = ry * kQuarterArcControl;
    moveTo(QPointF(cx + rx, cy));
    curveTo(QPointF(cx + rx, cy + ky), QPointF(cx + kx, cy + ry), QPointF(cx, cy + ry));
    curveTo(QPointF(cx - kx, cy + ry), QPointF(cx - rx, cy + ky), QPointF(cx - rx, cy));
    curveTo(QPointF(cx - rx, cy - ky), QPointF(cx - kx, cy - ry), QPointF(cx, cy - ry));
    curveTo(QPointF(cx + kx, cy - ry), QPointF(cx + rx, cy - ky), QPointF(cx + rx, cy));
    closePath();
}

// This and the two factories below fill a fresh path, which keeps its default winding rule and
// line settings; the append methods extend an existing one.
Path Path::bezierPathWithRect(const QRectF &rect) {
    Path path;
    path.appendBezierPathWithRect(rect);
    return path;
}

Path Path::bezierPathWithRoundedRect(const QRectF &rect, double xRadius, double yRadius) {
    Path path;
    path.appendBezierPathWithRoundedRect(rect, xRadius, yRadius);
    return path;
}

Path Path::bezierPathWithOvalInRect(const QRectF &rect) {
    Path path;
    path.appendBezierPathWithOvalInRect(rect);
    return path;
}

} // namespace cg
