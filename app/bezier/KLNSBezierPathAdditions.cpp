#include "bezier/KLNSBezierPathAdditions.h"

#include "bezier/KLBezierMath.h"
#include "cg/BitmapContext.h"

cg::Path newQuartzPath(const cg::Path &path) {
    cg::Path out;
    out.append(path);
    return out;
}

cg::Path klbezierPathWithCGPath(const cg::Path &path) {
    cg::Path out;
    out.append(path);
    return out;
}

cg::Path bezierPathByStrokingPath(const cg::Path &path) {
    return klbezierPathWithCGPath(
        newQuartzPath(path).strokedOutline(path.lineWidth(), path.lineCap(), path.lineJoin(), 180.0));
}

cg::Path bezierCircleAroundPoint(QPointF c, double r) {
    return KLBNSBezierOvalWithBounds(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r));
}

void clipInContext(const cg::Path &path, cg::BitmapContext &context) {
    cg::Path p = newQuartzPath(path);
    p.setWindingRule(cg::FillRule::NonZero);
    p.clip(context);
}

void clearInContext(const cg::Path &path, cg::BitmapContext &context) {
    context.saveGState();
    clipInContext(path, context);
    const QRectF b = path.bounds();
    if (b.x() != std::numeric_limits<double>::infinity()) context.clearRect(b);
    context.restoreGState();
}
