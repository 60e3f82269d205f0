// Boolean operations, division, exclusion and simplification of paths. All run on the integer-grid
// polygon engine (KLPathBoolean): the platform-engine forms with the even-odd rule, the paper… forms
// with the non-zero rule, so the preference "paperBool" still chooses the rule. No operation changes
// the receiver or its operands. A failure answers null with a log line and an error, so that callers
// can tell it from an empty result.
#include "bezier/KLBezierPath.h"
#include "bezier/KLBezierPathData.h"
#include "bezier/KLCurveFitting.h"
#include "bezier/KLPathBoolean.h"
#include "ns/Log.h"
#include "ns/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Read anew at each call, so a changed preference takes effect with the next operation.
bool paperBoolPreferred() {
    return ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("paperBool"));
}

// The result of one operation on two paths, as a new sanitized path; null on failure.
KLBezierPathRef combine(const KLBezierPath &a, const KLBezierPath &b, KLPathOperation op, cg::FillRule rule,
                        ns::Error *error) {
    const std::optional<cg::Path> result = KLPathBooleanOperation(a.nspath(), b.nspath(), op, rule, error);
    // Only a failed operation is null here; an empty outcome is still a path, and nonEmptyOrNull
    // decides separately whether it counts.
    if (!result) return nullptr;
    return KLBezierPath::KLBezierPathWithPath(*result);
}

// Makes an empty result null without writing an error. After the paper… forms, a null by itself
// therefore does not prove a failure.
KLBezierPathRef nonEmptyOrNull(KLBezierPathRef p) {
    return p && p->elementCount() ? p : nullptr;
}

// "divide" is not listed because it takes two operations; the callers handle it before or apart
// from this lookup.
std::optional<KLPathOperation> operationNamed(const QString &name) {
    if (name == QLatin1String("unite")) return KLPathOperation::Union;
    if (name == QLatin1String("intersect")) return KLPathOperation::Intersection;
    if (name == QLatin1String("subtract")) return KLPathOperation::Difference;
    if (name == QLatin1String("exclude")) return KLPathOperation::SymmetricDifference;
    return std::nullopt;
}

void unknownCommand(const QString &name, ns::Error *error) {
    ns::log(QStringLiteral("Unknown boolean path command: %1").arg(name));
    ns::fail(error, ns::Error(KLBezierPathErrorDomain, int(KLBezierPathError::UnknownCommand),
                              QStringLiteral("Unknown boolean path command \"%1\".").arg(name)));
}

} // namespace

// ---- Platform-engine forms (even-odd) --------------------------------------------------------------

KLBezierPathRef KLBezierPath::unionWithPaths(const QList<KLBezierPathRef> &paths, const QRectF &bounds,
                                             ns::Error *error) {
    if (paperBoolPreferred()) return paperUniteWithPaths(paths, bounds, error);
    // The lock gives null when no shared pointer owns the receiver, and then a copy is returned
    // instead. Otherwise an empty list, or one holding only null entries, answers the receiver
    // itself, so changing the result changes the receiver.
    KLBezierPathRef result = weak_from_this().lock();
    if (paths.isEmpty()) return result ? result : copy();
    const KLBezierPath *running = this;
    for (const KLBezierPathRef &p : paths) {
        if (!p) continue;
        // The operands are folded from left to right. The running pointer does not own its path,
        // but the old result is released only after combine has returned, so its input lives long
        // enough; the pointer has to be moved on right afterwards.
        result = combine(*running, *p, KLPathOperation::Union, cg::FillRule::EvenOdd, error);
        if (!result) return nullptr;
        running = result.get();
    }
    return result ? result : copy();
}

KLBezierPathRef KLBezierPath::intersectWithPaths(const QList<KLBezierPathRef> &paths, const QRectF &bounds,
                                                 ns::Error *error) {
    if (paperBoolPreferred()) return paperIntersectWithPaths(paths, bounds, error);
    KLBezierPathRef result = weak_from_this().lock();
    if (paths.isEmpty()) return result ? result : copy();
    const KLBezierPath *running = this;
    for (const KLBezierPathRef &p : paths) {
        if (!p) continue;
        // An empty intermediate result is not turned into null here, unlike in the paper… form,
        // where it ends the chain.
        result = combine(*running, *p, KLPathOperation::Intersection, cg::FillRule::EvenOdd, error);
        if (!result) return nullptr;
        running = result.get();
    }
    return result ? result : copy();
}

KLBezierPathRef KLBezierPath::subtractWith(const KLBezierPath &path, const QRectF &bounds, ns::Error *error) {
    if (paperBoolPreferred()) return paperSubtractWith(path, bounds, error);
    return combine(*this, path, KLPathOperation::Difference, cg::FillRule::EvenOdd, error);
}

// ---- paper… forms (non-zero) -----------------------------------------------------------------------

KLBezierPathRef KLBezierPath::paperSimpleBoolCommand(const QString &command, const KLBezierPath &path,
                                                     const QRectF &bounds, ns::Error *error) {
    if (command == QLatin1String("divide")) {
        // The receiver outside the other and the overlap, as one path.
        KLBezierPathRef outside =
            combine(*this, path, KLPathOperation::Difference, cg::FillRule::NonZero, error);
        KLBezierPathRef overlap =
            combine(*this, path, KLPathOperation::Intersection, cg::FillRule::NonZero, error);
        // Both parts have to succeed; one alone would pass for the complete division.
        if (!outside || !overlap) return nullptr;
        // With a receiver from 0 to 10 and another from 5 to 15, the single result holds 0 to 5
        // and 5 to 10 as separate subpaths.
        outside->appendKLPath(*overlap);
        return nonEmptyOrNull(outside);
    }
    const auto op = operationNamed(command);
    if (!op) {
        unknownCommand(command, error);
        return nullptr;
    }
    return nonEmptyOrNull(combine(*this, path, *op, cg::FillRule::NonZero, error));
}

KLBezierPathRef KLBezierPath::paperSimpleBoolCommand(const QString &command,
                                                     const QList<KLBezierPathRef> &paths,
                                                     const QRectF &bounds, ns::Error *error) {
    // Starting from a copy leaves the receiver alone and gives an empty list a meaningful answer:
    // the copy, or null if it has no elements.
    KLBezierPathRef running = copy();
    for (const KLBezierPathRef &p : paths) {
        if (!p) continue;
        // Each step answers null for an empty outcome as well, so intersecting three shapes stops
        // after the first two if they do not overlap, and the third is not looked at.
        running = running ? running->paperSimpleBoolCommand(command, *p, bounds, error) : nullptr;
        if (!running) return nullptr;
    }
    return nonEmptyOrNull(running);
}

QList<KLBezierPathRef> KLBezierPath::paperComplexBoolCommand(const QString &command, const KLBezierPath &path,
                                                             const QRectF &bounds, ns::Error *error) {
    QList<KLBezierPathRef> result;
    if (command == QLatin1String("divide")) {
        // Unlike the simple form, the pieces stay separate paths, the part outside first. A piece
        // that fails or is empty is left out, so a list of one does not say which piece it holds.
        for (KLPathOperation op : {KLPathOperation::Difference, KLPathOperation::Intersection})
            if (KLBezierPathRef p = nonEmptyOrNull(combine(*this, path, op, cg::FillRule::NonZero, error)))
                result << p;
    } else if (const auto op = operationNamed(command)) {
        if (KLBezierPathRef p = nonEmptyOrNull(combine(*this, path, *op, cg::FillRule::NonZero, error))) {
            // The result's first two runs, as the script's first two children.
            for (const KLBezierPathRef &run : p->contiguousPaths())
                if (result.size() < 2) result << run;
        }
    } else {
        unknownCommand(command, error);
        // Returns here because the unknown command has been logged already; the check below would
        // add a second line.
        return result;
    }
    if (result.isEmpty())
        ns::log(QStringLiteral("Could not create boolean shapes with command: %1").arg(command));
    return result;
}

KLBezierPathRef KLBezierPath::paperUniteWithPaths(const QList<KLBezierPathRef> &paths, const QRectF &bounds,
                                                  ns::Error *error) {
    return paperSimpleBoolCommand(QStringLiteral("unite"), paths, bounds, error);
}

KLBezierPathRef KLBezierPath::paperIntersectWithPaths(const QList<KLBezierPathRef> &paths,
                                                      const QRectF &bounds, ns::Error *error) {
    return paperSimpleBoolCommand(QStringLiteral("intersect"), paths, bounds, error);
}

KLBezierPathRef KLBezierPath::paperSubtractWith(const KLBezierPath &path, const QRectF &bounds,
                                                ns::Error *error) {
    return paperSimpleBoolCommand(QStringLiteral("subtract"), path, bounds, error);
}

QList<KLBezierPathRef> KLBezierPath::paperExcludeWith(const KLBezierPath &path, const QRectF &bounds,
                                                      ns::Error *error) {
    KLBezierPathRef p = paperSimpleBoolCommand(QStringLiteral("exclude"), path, bounds, error);
    // The list holds one path or none; separate areas of the exclusion are not split up.
    return p ? QList<KLBezierPathRef>{p} : QList<KLBezierPathRef>{};
}

QList<KLBezierPathRef> KLBezierPath::paperDivideWith(const KLBezierPath &path, const QRectF &bounds,
                                                     ns::Error *error) {
    // The three pieces are the receiver without the other, the other without the receiver, and the
    // overlap. For 0 to 10 and 5 to 15 they are 0 to 5, 10 to 15 and 5 to 10. An empty piece also
    // comes back as null and makes the whole answer an empty list.
    KLBezierPathRef a = paperSubtractWith(path, bounds, error);
    if (!a) return {};
    // The operand is const while the operations are called on a mutable path, hence the copy. The
    // receiver is copied further down because the intersection takes a list of shared paths.
    auto other = path.copy();
    KLBezierPathRef b = other->paperSubtractWith(*this, bounds, error);
    if (!b) return {};
    KLBezierPathRef c = other->paperIntersectWithPaths({copy()}, bounds, error);
    if (!c) return {};
    return {a, b, c};
}

// Refits each subpath through the end points of its segments alone; the original control points
// have no influence on the new curves.
KLBezierPathRef KLBezierPath::paperSimplifyInBounds(const QRectF &) const {
    auto out = bezierPath();
    std::vector<QPointF> points;
    bool closed = false;
    // Ends one subpath: fits what was collected, writes it out, then resets the points and the
    // closed flag so that nothing leaks into the next one.
    const auto flush = [&] {
        const auto curves = KLFitCubicCurves(points, 2.5);
        if (!curves.empty()) {
            out->moveToPoint(curves.front()[0]);
            for (const auto &c : curves)
                out->curveToPoint(c[3], c[1], c[2]);
            if (closed) out->closePath();
        }
        points.clear();
        closed = false;
    };
    for (const KLBezierSegment *s = head_; s; s = s->next) {
        if (s->type == KLBezierMoveTo) {
            // The previous subpath must be written before the new start is added, or the fit would
            // bridge the gap between them.
            flush();
            points.push_back(s->endPoint);
        } else if (s->type == KLBezierClose) {
            // The close's end point joins the fit so that the new curves run along the closing
            // edge too.
            points.push_back(s->endPoint);
            closed = true;
            flush();
        } else {
            points.push_back(s->endPoint);
        }
    }
    // An open last subpath has no move or close after it, so it is written here. After a close
    // there is nothing left to fit.
    flush();
    if (!out->elementCount()) return nullptr;
    out->sanitize();
    return out;
}

// ---- Data forms ------------------------------------------------------------------------------------

QString KLBezierPath::flippedPaperPathDataInBounds(const QRectF &bounds) const {
    const auto coder = KLBezierPathDataCoderInstalled();
    // Without an installed coder the answer is a null string.
    return coder ? coder->flippedSVGDataForPath(*this, bounds) : QString();
}

QString KLBezierPath::paperExportJSON() const {
    QJsonArray segments;
    // One flag covers the whole path: the points of all subpaths go into one list, and a single
    // close marks it closed.
    bool closed = false;
    for (const KLBezierSegment *s = head_; s; s = s->next) {
        const QPointF e = s->endPoint;
        switch (s->type) {
        case KLBezierMoveTo:
        case KLBezierLineTo:
            segments.append(QJsonArray{e.x(), e.y()});
            break;
        case KLBezierCurveTo:
            // Control points are written as offsets from the segment's end point: an end of (10,
            // 5) with a control point at (12, 5) gives [2, 0]. Moves and lines write the bare
            // point.
            segments.append(QJsonArray{QJsonArray{e.x(), e.y()},
                                       QJsonArray{s->cp1.x() - e.x(), s->cp1.y() - e.y()},
                                       QJsonArray{s->cp2.x() - e.x(), s->cp2.y() - e.y()}});
            break;
        case KLBezierClose:
            closed = true;
            break;
        default:
            break;
        }
    }
    const QJsonArray item{QStringLiteral("Path"),
                          QJsonObject{{"applyMatrix", true}, {"segments", segments}, {"closed", closed}}};
    return QString::fromUtf8(QJsonDocument(item).toJson(QJsonDocument::Compact));
}
