// Boolean operations on the integer-grid polygon engine, with the flattening around it and the
// rebuilding of curves from its output.
#include "bezier/KLPathBoolean.h"

#include "bezier/KLBezierMath.h"
#include "bezier/KLBezierPath.h"
#include "ns/Log.h"

#include <clipper.hpp>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// The grid is centred on the operands and puts their farthest point from the centre within 2^29 steps
// (a power of two per unit): the polygon engine then computes in 64-bit integers, its fast range.
constexpr int kGridBits = 29;
// Chord error of the flattening: 1/256 canvas unit, or less on operands smaller than 64 units, where it
// is 1/16384 of their size, so that small shapes keep their form.
constexpr double kChordError = 1.0 / 256.0;
constexpr double kRelativeChordError = 1.0 / 16384.0;
// An output ring narrower on average than this many grid steps is a sliver left by edges that coincide
// up to rounding: it covers nothing and is dropped.
constexpr double kSliverWidth = 2;
constexpr int kMaximumPiecesPerCurve = 1 << 16;

// One operand curve.
struct Curve {
    QPointF p[4];
    int pieces = 1; // flattened into this many equal parameter steps
};

// Where a grid vertex came from: a parameter on one of the operand curves, or (curve -1) an end point of
// a straight segment at `point`.
struct Origin {
    int curve = -1;
    double t = 0;
    QPointF point;
};

struct GridKey {
    ClipperLib::cInt x, y;
    bool operator==(const GridKey &o) const { return x == o.x && y == o.y; }
};

struct GridKeyHash {
    size_t operator()(const GridKey &k) const {
        return std::hash<long long>()(k.x) * 1000003u ^ std::hash<long long>()(k.y);
    }
};

// The scale of one operation: the grid's centre and steps per unit, the chord error and the operands'
// size.
struct Frame {
    QPointF centre;
    double grid = 1;
    double chordError = kChordError;
    double size = 0;
    bool outOfRange = false;
    bool empty = true; // no coordinates at all, or all of them at one point
};

void extend(const cg::Path &path, QRectF &box, bool &any, bool &outOfRange) {
    for (const cg::PathElement &e : path.elements()) {
        const int count = e.type == cg::PathElementType::CurveTo ? 3
                          : e.type == cg::PathElementType::Close ? 0
                                                                 : 1;
        for (int k = 0; k < count; ++k) {
            const QPointF p = e.points[k];
            if (!std::isfinite(p.x()) || !std::isfinite(p.y()) ||
                std::abs(p.x()) > KLPathBooleanMaximumCoordinate ||
                std::abs(p.y()) > KLPathBooleanMaximumCoordinate) {
                outOfRange = true;
                continue;
            }
            if (!any) box = QRectF(p, QSizeF(0, 0));
            box.setLeft(std::min(box.left(), p.x()));
            box.setRight(std::max(box.right(), p.x()));
            box.setTop(std::min(box.top(), p.y()));
            box.setBottom(std::max(box.bottom(), p.y()));
            any = true;
        }
    }
}

Frame frameOf(const cg::Path &a, const cg::Path &b) {
    Frame f;
    QRectF box;
    bool any = false;
    extend(a, box, any, f.outOfRange);
    extend(b, box, any, f.outOfRange);
    if (f.outOfRange || !any) return f;
    f.size = std::max(box.width(), box.height());
    if (!(f.size > 0)) return f;
    f.empty = false;
    f.centre = box.center();
    f.grid = std::ldexp(1.0, kGridBits - std::ilogb(f.size) - 1);
    f.chordError = std::min(kChordError, f.size * kRelativeChordError);
    return f;
}

class Flattener {
public:
    explicit Flattener(const Frame &frame) : frame_(frame) {}

    std::vector<Curve> curves;
    std::unordered_map<GridKey, std::vector<Origin>, GridKeyHash> origins;

    ClipperLib::IntPoint grid(QPointF p) const {
        return ClipperLib::IntPoint(
            ClipperLib::cInt(std::llround((p.x() - frame_.centre.x()) * frame_.grid)),
            ClipperLib::cInt(std::llround((p.y() - frame_.centre.y()) * frame_.grid)));
    }

    void add(ClipperLib::Path &ring, QPointF p, int curve, double t) {
        const ClipperLib::IntPoint ip = grid(p);
        if (ring.empty() || ring.back().X != ip.X || ring.back().Y != ip.Y) ring.push_back(ip);
        origins[GridKey{ip.X, ip.Y}].push_back({curve, t, p});
    }

    ClipperLib::Paths flatten(const cg::Path &path) {
        ClipperLib::Paths rings;
        ClipperLib::Path ring;
        QPointF current, start;
        const auto finish = [&] {
            if (ring.size() >= 3) rings.push_back(ring);
            ring.clear();
        };
        for (const cg::PathElement &e : path.elements()) {
            switch (e.type) {
            case cg::PathElementType::MoveTo:
                finish();
                current = start = e.points[0];
                add(ring, current, -1, 0);
                break;
            case cg::PathElementType::LineTo:
                if (ring.empty()) add(ring, current, -1, 0);
                current = e.points[0];
                add(ring, current, -1, 0);
                break;
            case cg::PathElementType::CurveTo: {
                if (ring.empty()) add(ring, current, -1, 0);
                Curve c{{current, e.points[0], e.points[1], e.points[2]}, 1};
                // A uniform step whose chords stay within the error: the deviation of n equal chords
                // is at most max|B''| / (8 n^2), and max|B''| <= 6 max(|p0 - 2p1 + p2|, |p1 - 2p2 + p3|).
                const QPointF d1 = c.p[0] - 2 * c.p[1] + c.p[2], d2 = c.p[1] - 2 * c.p[2] + c.p[3];
                const double dd = std::max(std::hypot(d1.x(), d1.y()), std::hypot(d2.x(), d2.y()));
                const double n = std::ceil(std::sqrt(6.0 * dd / (8.0 * frame_.chordError)));
                c.pieces = int(std::clamp(std::isfinite(n) ? n : 1.0, 1.0, double(kMaximumPiecesPerCurve)));
                const int index = int(curves.size());
                curves.push_back(c);
                for (int i = 0; i <= c.pieces; ++i) {
                    const double t = double(i) / c.pieces;
                    const QPointF p = i == c.pieces ? c.p[3]
                                      : i == 0      ? c.p[0]
                                                    : KLCubicPoint(c.p[0], c.p[1], c.p[2], c.p[3], t);
                    add(ring, p, index, t);
                }
                current = e.points[2];
                break;
            }
            case cg::PathElementType::Close:
                finish();
                current = start;
                break;
            }
        }
        finish();
        return rings;
    }

private:
    const Frame &frame_;
};

// A stretch of an output ring: straight to `end`, or along curve `curve` from t0 to t1.
struct Piece {
    QPointF start, end;
    int curve = -1;
    double t0 = 0, t1 = 0;
};

class Rebuilder {
public:
    Rebuilder(const Flattener &f, const Frame &frame) : f_(f), frame_(frame) {}

    void appendRing(const ClipperLib::Path &ring, cg::Path &out) {
        const size_t n = ring.size();
        if (n < 3) return;
        std::vector<QPointF> points(n);
        // The origins of each vertex: the flattener's for operand vertices, found here for crossings.
        std::vector<const std::vector<Origin> *> known(n, nullptr);
        std::vector<std::vector<Origin>> found(n);
        const auto assoc = [&](size_t k) -> const std::vector<Origin> & {
            return known[k] ? *known[k] : found[k];
        };
        for (size_t i = 0; i < n; ++i) {
            points[i] =
                frame_.centre + QPointF(double(ring[i].X) / frame_.grid, double(ring[i].Y) / frame_.grid);
            const auto it = f_.origins.find(GridKey{ring[i].X, ring[i].Y});
            if (it != f_.origins.end()) known[i] = &it->second;
        }
        // New vertices (crossings made by the engine; every operand vertex has an origin) lie on a chord
        // of a neighbour's curve: find their parameter on that curve with the nearest-point search.
        for (size_t i = 0; i < n; ++i) {
            if (known[i]) continue;
            for (size_t neighbour : {(i + n - 1) % n, (i + 1) % n}) {
                for (const Origin &o : assoc(neighbour)) {
                    if (o.curve < 0 || hasCurve(found[i], o.curve)) continue;
                    const Curve &c = f_.curves[size_t(o.curve)];
                    double t = 0;
                    const QPointF q = GVNearestPointOnCurve(c.p, &t, points[i]);
                    if (std::hypot(q.x() - points[i].x(), q.y() - points[i].y()) <= 2 * frame_.chordError &&
                        std::abs(t - o.t) <= 1.0 / c.pieces + 1e-9)
                        found[i].push_back({o.curve, t, q});
                }
            }
        }
        // Operand vertices come back at their own coordinates, snapped crossings on their curve.
        for (size_t i = 0; i < n; ++i)
            if (!assoc(i).empty()) points[i] = assoc(i).front().point;
        std::vector<Piece> pieces;
        for (size_t i = 0; i < n; ++i) {
            const size_t j = (i + 1) % n;
            Piece piece{points[i], points[j]};
            for (const Origin &a : assoc(i)) {
                if (a.curve < 0) continue;
                const Origin *b = find(assoc(j), a.curve);
                if (!b) continue;
                const Curve &c = f_.curves[size_t(a.curve)];
                if (std::abs(b->t - a.t) > 1.0 / c.pieces + 1e-9 || b->t == a.t) continue;
                piece.curve = a.curve;
                piece.t0 = a.t;
                piece.t1 = b->t;
                break;
            }
            if (!pieces.empty() && mergeable(pieces.back(), piece)) {
                pieces.back().t1 = piece.t1;
                pieces.back().end = piece.end;
            } else {
                pieces.push_back(piece);
            }
        }
        if (pieces.size() > 1 && mergeable(pieces.back(), pieces.front())) {
            pieces.front().t0 = pieces.back().t0;
            pieces.front().start = pieces.back().start;
            pieces.pop_back();
        }
        out.moveTo(pieces.front().curve >= 0 ? pointAt(pieces.front().curve, pieces.front().t0)
                                             : pieces.front().start);
        for (const Piece &p : pieces) {
            if (p.curve < 0) {
                out.lineTo(p.end);
                continue;
            }
            QPointF seg[4];
            subCurve(f_.curves[size_t(p.curve)], p.t0, p.t1, seg);
            out.curveTo(seg[1], seg[2], seg[3]);
        }
        out.closePath();
    }

private:
    static bool hasCurve(const std::vector<Origin> &v, int curve) { return find(v, curve) != nullptr; }
    static const Origin *find(const std::vector<Origin> &v, int curve) {
        for (const Origin &o : v)
            if (o.curve == curve) return &o;
        return nullptr;
    }
    static bool mergeable(const Piece &a, const Piece &b) {
        return a.curve >= 0 && a.curve == b.curve && a.t1 == b.t0 && ((a.t1 > a.t0) == (b.t1 > b.t0));
    }
    QPointF pointAt(int curve, double t) const {
        const Curve &c = f_.curves[size_t(curve)];
        if (t == 0) return c.p[0];
        if (t == 1) return c.p[3];
        return KLCubicPoint(c.p[0], c.p[1], c.p[2], c.p[3], t);
    }
    // The part of the curve from t0 to t1 (reversed when t1 < t0), by two subdivisions.
    void subCurve(const Curve &c, double t0, double t1, QPointF out[4]) const {
        const bool reversed = t1 < t0;
        double a = std::min(t0, t1), b = std::max(t0, t1);
        QPointF first[4], second[4], piece[4];
        split(c.p, b, first, second);
        if (b > 0)
            split(first, a / b, second, piece);
        else
            std::copy(first, first + 4, piece);
        // Exact end points where the parameters are the curve's own ends.
        if (a == 0) piece[0] = c.p[0];
        if (b == 1) piece[3] = c.p[3];
        for (int i = 0; i < 4; ++i)
            out[i] = reversed ? piece[3 - i] : piece[i];
    }
    static void split(const QPointF p[4], double t, QPointF a[4], QPointF b[4]) {
        const QPointF p01 = (1 - t) * p[0] + t * p[1], p12 = (1 - t) * p[1] + t * p[2],
                      p23 = (1 - t) * p[2] + t * p[3];
        const QPointF p012 = (1 - t) * p01 + t * p12, p123 = (1 - t) * p12 + t * p23;
        const QPointF m = (1 - t) * p012 + t * p123;
        const QPointF first[4] = {p[0], p01, p012, m}, second[4] = {m, p123, p23, p[3]};
        std::copy(first, first + 4, a);
        std::copy(second, second + 4, b);
    }

    const Flattener &f_;
    const Frame &frame_;
};

// Rings of the engine's output may touch themselves at a vertex (weakly simple). Each such ring is
// split at the repeated vertex into two rings that keep their direction of travel, so a loop that
// encloses a hole stays a hole under either fill rule.
ClipperLib::Paths splitRingsWhereTheyTouchThemselves(ClipperLib::Paths rings) {
    ClipperLib::Paths out;
    while (!rings.empty()) {
        ClipperLib::Path ring = std::move(rings.back());
        rings.pop_back();
        std::unordered_map<GridKey, size_t, GridKeyHash> seen;
        seen.reserve(ring.size());
        bool split = false;
        for (size_t k = 0; k < ring.size() && !split; ++k) {
            const auto [it, inserted] = seen.emplace(GridKey{ring[k].X, ring[k].Y}, k);
            if (inserted) continue;
            const size_t i = it->second;
            ClipperLib::Path first(ring.begin() + long(i), ring.begin() + long(k));
            ClipperLib::Path second(ring.begin() + long(k), ring.end());
            second.insert(second.end(), ring.begin(), ring.begin() + long(i));
            if (first.size() >= 3) rings.push_back(std::move(first));
            if (second.size() >= 3) rings.push_back(std::move(second));
            split = true;
        }
        if (!split) out.push_back(std::move(ring));
    }
    return out;
}

// Rings narrower on average than the sliver width (twice the area over the perimeter, in grid steps):
// what edges that coincide up to rounding leave between them.
void dropSlivers(ClipperLib::Paths &rings, double sliverWidth) {
    std::erase_if(rings, [&](const ClipperLib::Path &ring) {
        double twiceArea = 0, perimeter = 0;
        const ClipperLib::IntPoint o = ring.front();
        for (size_t k = 0; k < ring.size(); ++k) {
            const ClipperLib::IntPoint &p = ring[k], &q = ring[(k + 1) % ring.size()];
            const double px = double(p.X - o.X), py = double(p.Y - o.Y), qx = double(q.X - o.X),
                         qy = double(q.Y - o.Y);
            twiceArea += px * qy - qx * py;
            perimeter += std::sqrt((qx - px) * (qx - px) + (qy - py) * (qy - py));
        }
        return std::abs(twiceArea) <= sliverWidth * perimeter;
    });
}

// Whether an edge is travelled twice, in one ring or in two (either direction): a hole lying on an outer
// ring's edge, which a strictly simple result must not have.
bool hasSharedEdges(const ClipperLib::Paths &rings) {
    struct EdgeKey {
        GridKey a, b;
        bool operator==(const EdgeKey &o) const { return a == o.a && b == o.b; }
    };
    struct EdgeKeyHash {
        size_t operator()(const EdgeKey &k) const { return GridKeyHash()(k.a) * 31u ^ GridKeyHash()(k.b); }
    };
    size_t count = 0;
    for (const ClipperLib::Path &ring : rings)
        count += ring.size();
    std::unordered_set<EdgeKey, EdgeKeyHash> seen;
    seen.reserve(count);
    for (const ClipperLib::Path &ring : rings)
        for (size_t k = 0; k < ring.size(); ++k) {
            GridKey a{ring[k].X, ring[k].Y}, b{ring[(k + 1) % ring.size()].X, ring[(k + 1) % ring.size()].Y};
            if (b.x < a.x || (b.x == a.x && b.y < a.y)) std::swap(a, b);
            if (!seen.insert(EdgeKey{a, b}).second) return true;
        }
    return false;
}

ClipperLib::ClipType clipType(KLPathOperation op) {
    switch (op) {
    case KLPathOperation::Union:
        return ClipperLib::ctUnion;
    case KLPathOperation::Intersection:
        return ClipperLib::ctIntersection;
    case KLPathOperation::Difference:
        return ClipperLib::ctDifference;
    case KLPathOperation::SymmetricDifference:
        return ClipperLib::ctXor;
    }
    return ClipperLib::ctUnion;
}

} // namespace

std::optional<cg::Path> KLPathBooleanOperation(const cg::Path &subject, const cg::Path &clip,
                                               KLPathOperation op, cg::FillRule rule, ns::Error *error) {
    const Frame frame = frameOf(subject, clip);
    if (frame.outOfRange) {
        ns::log(QStringLiteral("Path operation refused: a coordinate is not finite or beyond %1")
                    .arg(KLPathBooleanMaximumCoordinate));
        ns::fail(error, ns::Error(KLBezierPathErrorDomain, int(KLBezierPathError::CoordinatesOutOfRange),
                                  QStringLiteral("The path has coordinates too far out to be combined.")));
        return std::nullopt;
    }
    cg::Path out;
    out.setWindingRule(rule);
    // Operands whose points all lie at one spot cover nothing; neither does the result.
    if (frame.empty) return out;
    Flattener flattener(frame);
    const ClipperLib::Paths a = flattener.flatten(subject);
    const ClipperLib::Paths b = flattener.flatten(clip);
    ClipperLib::Paths solution;
    try {
        const ClipperLib::PolyFillType fill =
            rule == cg::FillRule::EvenOdd ? ClipperLib::pftEvenOdd : ClipperLib::pftNonZero;
        ClipperLib::Clipper clipper;
        clipper.PreserveCollinear(true);
        // Rings without area (flat, or open runs of fewer than three points) give the engine no edges,
        // and it then answers failure: with no edges at all the result is empty.
        const bool subjectEdges = clipper.AddPaths(a, ClipperLib::ptSubject, true);
        const bool clipEdges = clipper.AddPaths(b, ClipperLib::ptClip, true);
        if (!subjectEdges && !clipEdges) return out;
        if (!clipper.Execute(clipType(op), solution, fill, fill))
            throw ClipperLib::clipperException("Execute failed");
        // The engine's own strictly simple pass costs time quadratic in a ring's length; splitting the
        // rings where they touch themselves gives the same rings in linear time.
        const double sliverWidth = kSliverWidth;
        solution = splitRingsWhereTheyTouchThemselves(std::move(solution));
        dropSlivers(solution, sliverWidth);
        // Edges the operands share can come out twice (two rings meeting along an edge, or an outer ring
        // and a hole on the same edge). A union of the rings under non-zero (holes run against outer
        // rings), strictly simple, merges them; the engine sometimes needs a second pass for that.
        for (int pass = 0; pass < 4 && hasSharedEdges(solution); ++pass) {
            ClipperLib::Clipper merger;
            merger.StrictlySimple(true);
            merger.AddPaths(solution, ClipperLib::ptSubject, true);
            ClipperLib::Paths merged;
            if (!merger.Execute(ClipperLib::ctUnion, merged, ClipperLib::pftNonZero, ClipperLib::pftNonZero))
                merged.clear();
            solution = splitRingsWhereTheyTouchThemselves(std::move(merged));
            dropSlivers(solution, sliverWidth);
        }
    } catch (const std::exception &e) {
        ns::log(QStringLiteral("Path operation failed in the polygon engine: %1")
                    .arg(QString::fromUtf8(e.what())));
        ns::fail(error, ns::Error(KLBezierPathErrorDomain, int(KLBezierPathError::EngineFailed),
                                  QStringLiteral("The paths could not be combined.")));
        return std::nullopt;
    }
    Rebuilder rebuilder(flattener, frame);
    for (const ClipperLib::Path &ring : solution)
        rebuilder.appendRing(ring, out);
    return out;
}
