// Boolean operations on the integer-grid polygon engine, with the flattening around it and the
// rebuilding of curves from its output.
#include "bezier/KLPathBoolean.h"

#include "bezier/KLBezierMath.h"
#include "bezier/KLBezierPath.h"
#include "ns/Log.h"

#include <algorithm>
#include <array>
#include <clipper.hpp>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <unordered_map>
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
// Buffers kept for the next operation on a thread up to this size each.
constexpr size_t kKeptBufferBytes = size_t(1) << 20;

// One operand curve.
struct Curve {
    QPointF p[4];
    int pieces = 1;       // flattened into this many equal parameter steps
    double tolerance = 0; // how far apart (in parameter) two vertices of one chord may be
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

// The box of the path's points, joined to `box` when `any`; `outOfRange` when a coordinate is not finite
// or beyond the limit (the box is then of no use).
void extend(const cg::Path &path, QRectF &box, bool &any, bool &outOfRange) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    double x0 = inf, y0 = inf, x1 = -inf, y1 = -inf;
    if (any) {
        x0 = box.left();
        x1 = box.right();
        y0 = box.top();
        y1 = box.bottom();
    }
    bool bad = false;
#if defined(__SSE2__)
    // Both coordinates at once.
    __m128d low = _mm_set_pd(y0, x0), high = _mm_set_pd(y1, x1), worse = _mm_setzero_pd();
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffff)),
                  limit = _mm_set1_pd(KLPathBooleanMaximumCoordinate);
    const auto take = [&](const QPointF &p) {
        static_assert(sizeof(QPointF) == 2 * sizeof(double));
        const __m128d v = _mm_loadu_pd(reinterpret_cast<const double *>(&p));
        low = _mm_min_pd(low, v);
        high = _mm_max_pd(high, v);
        // Not below the limit: too far out, or not a number.
        worse = _mm_or_pd(worse, _mm_cmpnle_pd(_mm_and_pd(v, magnitude), limit));
    };
#else
    size_t count = 0;
    const auto take = [&](const QPointF &p) {
        const double x = p.x(), y = p.y();
        count += !(std::abs(x) <= KLPathBooleanMaximumCoordinate) |
                 !(std::abs(y) <= KLPathBooleanMaximumCoordinate);
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
    };
#endif
    for (const cg::PathElement &e : path.elements()) {
        switch (e.type) {
        case cg::PathElementType::CurveTo:
            take(e.points[1]);
            take(e.points[2]);
            [[fallthrough]];
        case cg::PathElementType::MoveTo:
        case cg::PathElementType::LineTo:
            take(e.points[0]);
            break;
        case cg::PathElementType::Close:
            break;
        }
    }
#if defined(__SSE2__)
    bad = _mm_movemask_pd(worse) != 0;
    double l[2], h[2];
    _mm_storeu_pd(l, low);
    _mm_storeu_pd(h, high);
    x0 = l[0];
    y0 = l[1];
    x1 = h[0];
    y1 = h[1];
#else
    bad = count != 0;
#endif
    if (bad) outOfRange = true;
    if (x0 <= x1) {
        any = true;
        box = QRectF(QPointF(x0, y0), QPointF(x1, y1));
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

// A run of origins, all belonging to one grid vertex.
struct OriginSpan {
    const Origin *first = nullptr, *last = nullptr;
    bool empty() const { return first == last; }
    const Origin *begin() const { return first; }
    const Origin *end() const { return last; }
    const Origin &front() const { return *first; }
};

// A growable array of plain values that the flattener writes through a pointer once it has made room,
// without a check per element; it keeps its storage from one operation to the next.
template <class T> class Buffer {
public:
    size_t size() const { return size_; }
    size_t capacity() const { return capacity_; }
    T *data() { return data_.get(); }
    const T *data() const { return data_.get(); }
    const T *begin() const { return data_.get(); }
    const T *end() const { return data_.get() + size_; }
    T &operator[](size_t i) { return data_[i]; }
    const T &operator[](size_t i) const { return data_[i]; }
    const T &back() const { return data_[size_ - 1]; }
    void clear() { size_ = 0; }
    // Room for n more values; answers where they go (valid until the next call that makes room).
    T *room(size_t n) {
        if (size_ + n > capacity_) grow(size_ + n);
        return data_.get() + size_;
    }
    // Takes n values written into the room as part of the array.
    void commit(size_t n) { size_ += n; }
    void push_back(const T &v) {
        *room(1) = v;
        ++size_;
    }
    void release() {
        data_.reset();
        size_ = capacity_ = 0;
    }

private:
    void grow(size_t n) {
        const size_t capacity = std::max({n, capacity_ * 2, size_t(256)});
        auto data = std::make_unique<T[]>(capacity);
        std::copy(data_.get(), data_.get() + size_, data.get());
        data_ = std::move(data);
        capacity_ = capacity;
    }

    std::unique_ptr<T[]> data_;
    size_t size_ = 0, capacity_ = 0;
};

// The operands flattened onto the grid. Every vertex is kept in order with the origins that were added
// for it (consecutive points on one grid vertex share it), so the vertices of an operand ring and their
// origins are found by index.
class Flattener {
public:
    // Starts over for an operation in this frame, keeping the buffers.
    void reset(const Frame &frame) {
        frame_ = frame;
        curves.clear();
        points.clear();
        origins.clear();
        rings.clear();
        firstOrigin_.clear();
        droppedRings = false;
        clipBegin = 0;
        ringBegin_ = 0;
    }

    // The vertices [begin, end) of `points` of one ring with at least three vertices; its last vertex
    // repeats the first when the path came back to its start.
    struct Ring {
        uint32_t begin, end;
        int operand;
    };

    std::vector<Curve> curves;
    Buffer<ClipperLib::IntPoint> points;
    Buffer<Origin> origins;
    std::vector<Ring> rings;
    bool droppedRings = false; // a run of fewer than three vertices (its vertices keep their origins)
    uint32_t clipBegin = 0;    // the clip's vertices follow the subject's

    ClipperLib::IntPoint grid(QPointF p) const {
        return ClipperLib::IntPoint(rounded((p.x() - frame_.centre.x()) * frame_.grid),
                                    rounded((p.y() - frame_.centre.y()) * frame_.grid));
    }

    // Lets go of buffers grown past `bytes`.
    void trim(size_t bytes) {
        const auto release = [bytes](auto &v) {
            if (v.capacity() * sizeof(v[0]) > bytes) std::remove_reference_t<decltype(v)>().swap(v);
        };
        release(curves);
        if (points.capacity() * sizeof(ClipperLib::IntPoint) > bytes) points.release();
        if (origins.capacity() * sizeof(Origin) > bytes) origins.release();
        if (firstOrigin_.capacity() * sizeof(uint32_t) > bytes) firstOrigin_.release();
    }

    // The origins of vertex k.
    OriginSpan originsOf(size_t k) const {
        const size_t end = k + 1 < firstOrigin_.size() ? firstOrigin_[k + 1] : origins.size();
        return {origins.data() + firstOrigin_[k], origins.data() + end};
    }

    void flatten(const cg::Path &path, int operand) {
        if (operand == 1) clipBegin = uint32_t(points.size());
        const double onePieceLimit = (8.0 * frame_.chordError / 6.0) * (8.0 * frame_.chordError / 6.0);
        ringBegin_ = points.size();
        QPointF current, start;
        const auto finish = [&] {
            const size_t size = points.size() - ringBegin_;
            if (size >= 3)
                rings.push_back({uint32_t(ringBegin_), uint32_t(points.size()), operand});
            else if (size > 0)
                droppedRings = true;
            ringBegin_ = points.size();
        };
        for (const cg::PathElement &e : path.elements()) {
            switch (e.type) {
            case cg::PathElementType::MoveTo:
                finish();
                current = start = e.points[0];
                add(current, -1, 0);
                break;
            case cg::PathElementType::LineTo:
                if (ringEmpty()) add(current, -1, 0);
                current = e.points[0];
                add(current, -1, 0);
                break;
            case cg::PathElementType::CurveTo: {
                if (ringEmpty()) add(current, -1, 0);
                const QPointF p0 = current, p1 = e.points[0], p2 = e.points[1], p3 = e.points[2];
                // A uniform step whose chords stay within the error: the deviation of n equal chords
                // is at most max|B''| / (8 n^2), and max|B''| <= 6 max(|p0 - 2p1 + p2|, |p1 - 2p2 + p3|).
                // One piece needs 6 max|.| <= 8 e, tested on the squares (no root or division for the
                // common case).
                const QPointF d1 = p0 - 2 * p1 + p2, d2 = p1 - 2 * p2 + p3;
                const double dd2 =
                    std::max(d1.x() * d1.x() + d1.y() * d1.y(), d2.x() * d2.x() + d2.y() * d2.y());
                const int pieces =
                    dd2 <= onePieceLimit ? 1 : piecesFor(6.0 * std::sqrt(dd2) / (8.0 * frame_.chordError));
                const int index = int(curves.size());
                Curve &c = curves.emplace_back();
                c.p[0] = p0;
                c.p[1] = p1;
                c.p[2] = p2;
                c.p[3] = p3;
                c.pieces = pieces;
                const double step = pieces == 1 ? 1.0 : 1.0 / pieces;
                c.tolerance = step + 1e-9;
                // The start is the vertex just added (the current point): only its origin is new. The
                // other points are written straight into the arrays.
                ClipperLib::IntPoint last = points.back();
                const size_t originCount = origins.size();
                ClipperLib::IntPoint *vertex = points.room(size_t(pieces));
                uint32_t *first = firstOrigin_.room(size_t(pieces));
                Origin *origin = origins.room(size_t(pieces) + 1);
                size_t added = 0;
                origin->curve = index;
                origin->t = 0;
                origin->point = p0;
                for (int i = 1; i <= pieces; ++i) {
                    const double t = i == pieces ? 1.0 : double(i) * step;
                    const QPointF p = i == pieces ? p3 : KLCubicPoint(p0, p1, p2, p3, t);
                    const ClipperLib::IntPoint ip = grid(p);
                    if (ip.X != last.X || ip.Y != last.Y) {
                        vertex[added] = ip;
                        first[added] = uint32_t(originCount + size_t(i));
                        ++added;
                        last = ip;
                    }
                    Origin &o = origin[i];
                    o.curve = index;
                    o.t = t;
                    o.point = p;
                }
                points.commit(added);
                firstOrigin_.commit(added);
                origins.commit(size_t(pieces) + 1);
                current = p3;
                break;
            }
            case cg::PathElementType::Close:
                finish();
                current = start;
                break;
            }
        }
        finish();
    }

    // The rings of one operand, as the polygon engine takes them.
    ClipperLib::Paths paths(int operand) const {
        ClipperLib::Paths out;
        for (const Ring &r : rings)
            if (r.operand == operand) out.emplace_back(points.begin() + r.begin, points.begin() + r.end);
        return out;
    }

private:
    bool ringEmpty() const { return points.size() == ringBegin_; }

    // ceil(sqrt(v)) within [1, kMaximumPiecesPerCurve] (most curves need one piece).
    static int piecesFor(double v) {
        if (v <= 1) return 1;
        if (!(v < double(kMaximumPiecesPerCurve) * kMaximumPiecesPerCurve)) return kMaximumPiecesPerCurve;
        const double r = std::sqrt(v);
        const int n = int(r);
        return n < r ? n + 1 : n;
    }

    // The nearest integer (halves to even) without a library call: adding 1.5 * 2^52 leaves no
    // fraction bits; |v| < 2^51.
    static ClipperLib::cInt rounded(double v) {
        constexpr double shift = 6755399441055744.0;
        return ClipperLib::cInt((v + shift) - shift);
    }

    [[gnu::always_inline]] void add(QPointF p, int curve, double t) {
        const ClipperLib::IntPoint ip = grid(p);
        if (ringEmpty() || points.back().X != ip.X || points.back().Y != ip.Y) {
            points.push_back(ip);
            firstOrigin_.push_back(uint32_t(origins.size()));
        }
        origins.push_back({curve, t, p});
    }

    Frame frame_;
    Buffer<uint32_t> firstOrigin_;
    size_t ringBegin_ = 0;
};

// The origins of every grid vertex of the operands, looked up by coordinates (for the polygon engine's
// output, whose vertices come without their history): the vertices sorted by coordinates, each key's
// origins in the order they were added.
class OriginIndex {
public:
    explicit OriginIndex(const Flattener &f) {
        std::vector<std::pair<GridKey, uint32_t>> byKey;
        byKey.reserve(f.points.size());
        for (size_t k = 0; k < f.points.size(); ++k)
            byKey.push_back({GridKey{f.points[k].X, f.points[k].Y}, uint32_t(k)});
        std::stable_sort(byKey.begin(), byKey.end(),
                         [](const auto &a, const auto &b) { return less(a.first, b.first); });
        merged_.reserve(f.origins.size());
        for (size_t i = 0; i < byKey.size();) {
            const GridKey key = byKey[i].first;
            const uint32_t first = uint32_t(merged_.size());
            for (; i < byKey.size() && byKey[i].first == key; ++i)
                for (const Origin &o : f.originsOf(byKey[i].second))
                    merged_.push_back(o);
            keys_.push_back({key, first});
        }
    }

    OriginSpan find(const ClipperLib::IntPoint &p) const {
        const GridKey key{p.X, p.Y};
        const auto it =
            std::lower_bound(keys_.begin(), keys_.end(), key,
                             [](const auto &entry, const GridKey &k) { return less(entry.first, k); });
        if (it == keys_.end() || !(it->first == key)) return {};
        const uint32_t end = it + 1 == keys_.end() ? uint32_t(merged_.size()) : (it + 1)->second;
        return {merged_.data() + it->second, merged_.data() + end};
    }

private:
    static bool less(const GridKey &a, const GridKey &b) { return a.x < b.x || (a.x == b.x && a.y < b.y); }

    std::vector<Origin> merged_;
    std::vector<std::pair<GridKey, uint32_t>> keys_;
};

// A stretch of an output ring: straight to `end`, or along curve `curve` from t0 to t1.
struct Piece {
    QPointF start, end;
    int curve = -1;
    double t0 = 0, t1 = 0;
};

class Rebuilder {
public:
    // Starts over for an operation, keeping the buffers.
    void reset(const Flattener &f, const Frame &frame) {
        f_ = &f;
        frame_ = frame;
    }

    // Appends one output ring of n vertices, given the origins of its vertices (empty for vertices the
    // engine made).
    void appendRing(const ClipperLib::IntPoint *ring, const OriginSpan *known, size_t n, cg::Path &out) {
        if (n < 3) return;
        std::vector<QPointF> &points = points_;
        points.resize(n);
        // The origins of each vertex: the flattener's for operand vertices, found here for crossings.
        if (found_.size() < n) found_.resize(n);
        std::vector<std::vector<Origin>> &found = found_;
        const auto assoc = [&](size_t k) -> OriginSpan {
            if (!known[k].empty()) return known[k];
            return {found[k].data(), found[k].data() + found[k].size()};
        };
        std::vector<uint32_t> &made = made_;
        made.clear();
        for (size_t i = 0; i < n; ++i) {
            if (known[i].empty()) {
                found[i].clear();
                made.push_back(uint32_t(i));
                points[i] =
                    frame_.centre + QPointF(double(ring[i].X) / frame_.grid, double(ring[i].Y) / frame_.grid);
            } else {
                // Operand vertices come back at their own coordinates.
                points[i] = known[i].front().point;
            }
        }
        // New vertices (crossings made by the engine; every operand vertex has an origin) lie on a chord
        // of a neighbour's curve: find their parameter on that curve with the nearest-point search.
        for (const size_t i : made) {
            const QPointF at =
                frame_.centre + QPointF(double(ring[i].X) / frame_.grid, double(ring[i].Y) / frame_.grid);
            for (size_t neighbour : {(i + n - 1) % n, (i + 1) % n}) {
                for (const Origin &o : assoc(neighbour)) {
                    if (o.curve < 0 || hasCurve(found[i], o.curve)) continue;
                    const Curve &c = f_->curves[size_t(o.curve)];
                    double t = 0;
                    const QPointF q = GVNearestPointOnCurve(c.p, &t, at);
                    if (std::hypot(q.x() - at.x(), q.y() - at.y()) <= 2 * frame_.chordError &&
                        std::abs(t - o.t) <= c.tolerance)
                        found[i].push_back({o.curve, t, q});
                }
            }
            // Snapped crossings lie on their curve.
            if (!found[i].empty()) points[i] = found[i].front().point;
        }
        // Consecutive vertices with origins on one curve, one chord apart, make a piece along it; runs
        // of such pieces in one direction along one curve merge.
        std::vector<Piece> &pieces = pieces_;
        pieces.clear();
        OriginSpan here = assoc(0);
        for (size_t i = 0; i < n; ++i) {
            const size_t j = i + 1 == n ? 0 : i + 1;
            const OriginSpan there = assoc(j);
            Piece piece{points[i], points[j]};
            for (const Origin &a : here) {
                if (a.curve < 0) continue;
                const Origin *b = find(there, a.curve);
                if (!b) continue;
                const Curve &c = f_->curves[size_t(a.curve)];
                if (std::abs(b->t - a.t) > c.tolerance || b->t == a.t) continue;
                piece.curve = a.curve;
                piece.t0 = a.t;
                piece.t1 = b->t;
                break;
            }
            here = there;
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
            const Curve &c = f_->curves[size_t(p.curve)];
            // A whole curve comes back as it was.
            if (p.t0 == 0 && p.t1 == 1) {
                out.curveTo(c.p[1], c.p[2], c.p[3]);
                continue;
            }
            if (p.t0 == 1 && p.t1 == 0) {
                out.curveTo(c.p[2], c.p[1], c.p[0]);
                continue;
            }
            QPointF seg[4];
            subCurve(c, p.t0, p.t1, seg);
            out.curveTo(seg[1], seg[2], seg[3]);
        }
        out.closePath();
    }

    // Lets go of buffers grown past `bytes`.
    void trim(size_t bytes) {
        if (points_.capacity() * sizeof(QPointF) > bytes) std::vector<QPointF>().swap(points_);
        if (pieces_.capacity() * sizeof(Piece) > bytes) std::vector<Piece>().swap(pieces_);
        if (found_.capacity() * sizeof(std::vector<Origin>) > bytes)
            std::vector<std::vector<Origin>>().swap(found_);
    }

private:
    static bool hasCurve(const std::vector<Origin> &v, int curve) {
        return find({v.data(), v.data() + v.size()}, curve) != nullptr;
    }
    static const Origin *find(OriginSpan v, int curve) {
        for (const Origin &o : v)
            if (o.curve == curve) return &o;
        return nullptr;
    }
    static bool mergeable(const Piece &a, const Piece &b) {
        return a.curve >= 0 && a.curve == b.curve && a.t1 == b.t0 && ((a.t1 > a.t0) == (b.t1 > b.t0));
    }
    QPointF pointAt(int curve, double t) const {
        const Curve &c = f_->curves[size_t(curve)];
        if (t == 0) return c.p[0];
        if (t == 1) return c.p[3];
        return KLCubicPoint(c.p[0], c.p[1], c.p[2], c.p[3], t);
    }
    // The part of the curve from t0 to t1 (reversed when t1 < t0), by two subdivisions.
    void subCurve(const Curve &c, double t0, double t1, QPointF out[4]) const {
        const bool reversed = t1 < t0;
        double a = std::min(t0, t1), b = std::max(t0, t1);
        QPointF piece[4];
        if (a == 0 && b == 1) {
            std::copy(c.p, c.p + 4, piece);
        } else {
            QPointF first[4], second[4];
            split(c.p, b, first, second);
            if (b > 0)
                split(first, a / b, second, piece);
            else
                std::copy(first, first + 4, piece);
            // Exact end points where the parameters are the curve's own ends.
            if (a == 0) piece[0] = c.p[0];
            if (b == 1) piece[3] = c.p[3];
        }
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

    const Flattener *f_ = nullptr;
    Frame frame_;
    std::vector<QPointF> points_;
    std::vector<uint32_t> made_;
    std::vector<std::vector<Origin>> found_;
    std::vector<Piece> pieces_;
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

// Whether a ring is narrower on average than the sliver width (twice the area over the perimeter, in grid
// steps): what edges that coincide up to rounding leave between them.
bool isSliver(const ClipperLib::IntPoint *ring, size_t n, double sliverWidth) {
    // The area against the perimeter measured along the axes first (never shorter than the true
    // perimeter): a ring wide by that measure is wide, without a root per edge.
    double twiceArea = 0, axisPerimeter = 0;
    const ClipperLib::IntPoint o = ring[0];
    for (size_t k = 0; k < n; ++k) {
        const ClipperLib::IntPoint &p = ring[k], &q = ring[k + 1 == n ? 0 : k + 1];
        const double px = double(p.X - o.X), py = double(p.Y - o.Y), qx = double(q.X - o.X),
                     qy = double(q.Y - o.Y);
        twiceArea += px * qy - qx * py;
        axisPerimeter += std::abs(qx - px) + std::abs(qy - py);
    }
    if (std::abs(twiceArea) > sliverWidth * axisPerimeter) return false;
    double perimeter = 0;
    for (size_t k = 0; k < n; ++k) {
        const ClipperLib::IntPoint &p = ring[k], &q = ring[k + 1 == n ? 0 : k + 1];
        const double dx = double(q.X - p.X), dy = double(q.Y - p.Y);
        perimeter += std::sqrt(dx * dx + dy * dy);
    }
    return std::abs(twiceArea) <= sliverWidth * perimeter;
}

void dropSlivers(ClipperLib::Paths &rings, double sliverWidth) {
    std::erase_if(
        rings, [&](const ClipperLib::Path &ring) { return isSliver(ring.data(), ring.size(), sliverWidth); });
}

// Whether an edge is travelled twice, in one ring or in two (either direction): a hole lying on an outer
// ring's edge, which a strictly simple result must not have.
bool hasSharedEdges(const ClipperLib::Paths &rings) {
    // Every edge with its ends in order, sorted: an edge travelled twice is two equal neighbours.
    using Edge = std::array<ClipperLib::cInt, 4>;
    std::vector<Edge> edges;
    size_t count = 0;
    for (const ClipperLib::Path &ring : rings)
        count += ring.size();
    edges.reserve(count);
    for (const ClipperLib::Path &ring : rings)
        for (size_t k = 0; k < ring.size(); ++k) {
            const ClipperLib::IntPoint &a = ring[k], &b = ring[k + 1 == ring.size() ? 0 : k + 1];
            if (b.X < a.X || (b.X == a.X && b.Y < a.Y))
                edges.push_back({b.X, b.Y, a.X, a.Y});
            else
                edges.push_back({a.X, a.Y, b.X, b.Y});
        }
    std::sort(edges.begin(), edges.end());
    return std::adjacent_find(edges.begin(), edges.end()) != edges.end();
}

// The operations on operands in general position, without the polygon engine: when no two edges of the
// operands touch except by crossing properly, every crossing lies between an edge of the subject and
// one of the clip, and no vertex lies on another edge, the result is made of the operands' own runs
// between crossings. Each run lies wholly inside or outside the other operand; walking a ring from a
// vertex whose winding number in the other operand is known, each crossing changes it by one, so the
// runs are classified in linear time and linked at the crossings. Every result vertex keeps its index,
// so its origins come without a lookup. Answers false (and the engine is used) for anything else:
// touching or coincident edges, self-intersections, exclusive-or, or too much work in the search.
class GeneralPositionOverlay {
public:
    using cInt = ClipperLib::cInt;
    using IntPoint = ClipperLib::IntPoint;

    // The result's rings one after another: ring r is vertices [ringStarts[r], ringStarts[r + 1]).
    Buffer<IntPoint> resultPoints;
    Buffer<OriginSpan> resultOrigins;
    std::vector<uint32_t> ringStarts;
    std::vector<uint32_t> keptRings; // for the caller

    bool run(const Flattener &f, KLPathOperation op, cg::FillRule rule) {
        f_ = &f;
        pts_ = f.points.data();
        op_ = op;
        evenOdd_ = rule == cg::FillRule::EvenOdd;
        rings_.clear();
        crossings_.clear();
        resultPoints.clear();
        resultOrigins.clear();
        ringStarts.assign(1, 0);
        // Exclusive-or meets at every crossing twice, and vertex indices are 32-bit: the engine's.
        if (op_ == KLPathOperation::SymmetricDifference || f.droppedRings ||
            f.points.size() >= (size_t(1) << 31))
            return false;
        return collectRings() && findCrossings() && sortCrossingsAlongEdges() && link();
    }

    // Lets go of buffers grown past `bytes`.
    void trim(size_t bytes) {
        const auto release = [bytes](auto &v) {
            if (v.capacity() * sizeof(v[0]) > bytes) std::remove_reference_t<decltype(v)>().swap(v);
        };
        if (resultPoints.capacity() * sizeof(IntPoint) > bytes) resultPoints.release();
        if (resultOrigins.capacity() * sizeof(OriginSpan) > bytes) resultOrigins.release();
        release(next_);
        release(pieces_);
        release(along_);
    }

private:
    // A ring of the operands without the repeated closing vertex: vertices [begin, end) of pts_.
    struct Ring {
        uint32_t begin, end;
        int operand;
        bool boundary = false; // the operand's fill differs on its two sides
        bool leftFilled = false;
        std::vector<Origin> firstOrigins; // when the ring came back to its start: both visits' origins
        uint32_t lowest = 0;              // its lowest-leftmost vertex
    };
    // Up to kPieceEdges consecutive edges of one ring whose x runs one way, with their box. Edges of one
    // such chain cannot meet except at shared vertices.
    struct Piece {
        cInt x0, x1, y0, y1;
        uint32_t first, count, chain;
    };
    struct Crossing {
        uint32_t edge[2]; // of the subject, of the clip
        cInt num[2], den; // the parameter on each edge is num / den, den > 0
        IntPoint at;
    };
    struct Occurrence {
        uint32_t crossing, edge, position;
    };
    // A kept run of a ring, travelled from occurrence `from` to `to` with the result's inside on its left.
    struct Run {
        uint32_t from, to;
        bool reversed;
    };
    static constexpr uint32_t kPieceEdges = 8;
    static constexpr uint32_t kNone = ~0u;

    static cInt cross(cInt ax, cInt ay, cInt bx, cInt by) { return ax * by - ay * bx; }
    static cInt orient(const IntPoint &a, const IntPoint &b, const IntPoint &c) {
        return cross(b.X - a.X, b.Y - a.Y, c.X - a.X, c.Y - a.Y);
    }
    static int sign(cInt v) { return (v > 0) - (v < 0); }
    // Rounds a / b to the nearest integer, b > 0.
    static cInt roundedQuotient(__int128 a, __int128 b) {
        const __int128 q = a >= 0 ? (2 * a + b) / (2 * b) : -((-2 * a + b) / (2 * b));
        return cInt(q);
    }
    bool filled(int winding) const { return evenOdd_ ? (winding & 1) != 0 : winding != 0; }

    bool collectRings() {
        size_t count[2] = {0, 0};
        for (const Flattener::Ring &r : f_->rings)
            ++count[r.operand];
        if (count[0] == 0 || count[1] == 0 || count[0] > kMaximumRings || count[1] > kMaximumRings)
            return false;
        // Each vertex's successor on its ring; the closing repeat of a ring's first vertex is left out
        // (it has no successor, and no edge starts there).
        next_.resize(f_->points.size());
        for (const Flattener::Ring &r : f_->rings) {
            uint32_t end = r.end;
            const IntPoint &first = pts_[r.begin], &last = pts_[r.end - 1];
            const bool closing = first.X == last.X && first.Y == last.Y;
            if (closing) --end;
            if (end - r.begin < 3) return false;
            for (uint32_t k = r.begin; k + 1 < end; ++k)
                next_[k] = k + 1;
            next_[end - 1] = r.begin;
            Ring ring{r.begin, end, r.operand, false, false, {}, r.begin};
            if (closing) {
                // The first vertex has the origins of both its visits, as the lookup by coordinates has.
                const OriginSpan a = f_->originsOf(r.begin), b = f_->originsOf(r.end - 1);
                ring.firstOrigins.assign(a.begin(), a.end());
                ring.firstOrigins.insert(ring.firstOrigins.end(), b.begin(), b.end());
            }
            rings_.push_back(std::move(ring));
        }
        return true;
    }

    // The origins of vertex v of ring r.
    OriginSpan originsOf(const Ring &ring, uint32_t v) const {
        if (v == ring.begin && !ring.firstOrigins.empty())
            return {ring.firstOrigins.data(), ring.firstOrigins.data() + ring.firstOrigins.size()};
        return f_->originsOf(v);
    }

    int operandOf(uint32_t v) const { return v >= f_->clipBegin ? 1 : 0; }

    // The winding number of the rings of one operand (all but `except`) around p, which lies on none
    // of their edges.
    int winding(const IntPoint &p, int operand, uint32_t except) const {
        int w = 0;
        for (uint32_t r = 0; r < rings_.size(); ++r) {
            if (rings_[r].operand != operand || r == except) continue;
            for (uint32_t k = rings_[r].begin; k < rings_[r].end; ++k) {
                const IntPoint &a = pts_[k], &b = pts_[next_[k]];
                if (a.Y <= p.Y) {
                    if (b.Y > p.Y && orient(a, b, p) > 0) ++w;
                } else if (b.Y <= p.Y && orient(a, b, p) < 0) {
                    --w;
                }
            }
        }
        return w;
    }

    enum class Contact { None, Crossing, Degenerate };

    Contact test(uint32_t e, uint32_t g, Crossing &c) const {
        const IntPoint &p = pts_[e], &q = pts_[next_[e]], &r = pts_[g], &s = pts_[next_[g]];
        if (std::max(p.X, q.X) < std::min(r.X, s.X) || std::max(r.X, s.X) < std::min(p.X, q.X) ||
            std::max(p.Y, q.Y) < std::min(r.Y, s.Y) || std::max(r.Y, s.Y) < std::min(p.Y, q.Y))
            return Contact::None;
        // Neighbours on a ring share a vertex; they must not double back over each other.
        const auto doublesBack = [](const IntPoint &shared, const IntPoint &a, const IntPoint &b) {
            return orient(shared, a, b) == 0 &&
                   (a.X - shared.X) * (b.X - shared.X) + (a.Y - shared.Y) * (b.Y - shared.Y) > 0;
        };
        if (next_[e] == g) return doublesBack(q, p, s) ? Contact::Degenerate : Contact::None;
        if (next_[g] == e) return doublesBack(p, q, r) ? Contact::Degenerate : Contact::None;
        const int o1 = sign(orient(p, q, r)), o2 = sign(orient(p, q, s)), o3 = sign(orient(r, s, p)),
                  o4 = sign(orient(r, s, q));
        if ((o1 && o1 == o2) || (o3 && o3 == o4)) return Contact::None;
        if (!o1 || !o2 || !o3 || !o4) return Contact::Degenerate;
        // A proper crossing, allowed only between the subject and the clip.
        if (operandOf(e) == operandOf(g)) return Contact::Degenerate;
        const bool subjectFirst = operandOf(e) == 0;
        const uint32_t a = subjectFirst ? e : g, b = subjectFirst ? g : e;
        const IntPoint &ap = pts_[a], &aq = pts_[next_[a]], &bp = pts_[b], &bq = pts_[next_[b]];
        const cInt dax = aq.X - ap.X, day = aq.Y - ap.Y, dbx = bq.X - bp.X, dby = bq.Y - bp.Y;
        const cInt rx = bp.X - ap.X, ry = bp.Y - ap.Y;
        cInt den = cross(dax, day, dbx, dby), na = cross(rx, ry, dbx, dby), nb = cross(rx, ry, dax, day);
        if (den < 0) {
            den = -den;
            na = -na;
            nb = -nb;
        }
        c.edge[0] = a;
        c.edge[1] = b;
        c.num[0] = na;
        c.num[1] = nb;
        c.den = den;
        c.at = IntPoint(ap.X + roundedQuotient(__int128(na) * dax, den),
                        ap.Y + roundedQuotient(__int128(na) * day, den));
        return Contact::Crossing;
    }

    bool findCrossings() {
        std::vector<Piece> &pieces = pieces_;
        pieces.clear();
        uint32_t chain = 0;
        const IntPoint *v = pts_;
        for (Ring &ring : rings_) {
            int direction = 2;
            cInt x0 = 0, x1 = 0, y0 = 0, y1 = 0;
            uint32_t first = ring.begin, count = 0, lowest = ring.begin;
            IntPoint a = v[ring.begin];
            for (uint32_t k = ring.begin; k < ring.end; ++k) {
                const IntPoint b = v[k + 1 < ring.end ? k + 1 : ring.begin];
                // The lowest-leftmost vertex, for the ring's direction.
                if (a.X < v[lowest].X || (a.X == v[lowest].X && a.Y < v[lowest].Y)) lowest = k;
                const int d = sign(b.X - a.X);
                if (d != direction || d == 0 || count == kPieceEdges) {
                    if (count) pieces.push_back({x0, x1, y0, y1, first, count, chain});
                    if (d != direction || d == 0) {
                        ++chain;
                        direction = d;
                    }
                    x0 = x1 = a.X;
                    y0 = y1 = a.Y;
                    first = k;
                    count = 0;
                }
                x0 = std::min(x0, b.X);
                x1 = std::max(x1, b.X);
                y0 = std::min(y0, b.Y);
                y1 = std::max(y1, b.Y);
                ++count;
                a = b;
            }
            if (count) pieces.push_back({x0, x1, y0, y1, first, count, chain});
            ring.lowest = lowest;
        }
        std::sort(pieces.begin(), pieces.end(), [](const Piece &a, const Piece &b) { return a.x0 < b.x0; });
        // Sweep the pieces by their left edge, testing each against those still open.
        std::vector<uint32_t> &open = open_;
        open.clear();
        size_t budget = 64 * f_->points.size() + 4096;
        for (uint32_t i = 0; i < pieces.size(); ++i) {
            const Piece &p = pieces[i];
            std::erase_if(open, [&](uint32_t j) { return pieces[j].x1 < p.x0; });
            for (const uint32_t j : open) {
                if (budget-- == 0) return false;
                const Piece &q = pieces[j];
                if (q.chain == p.chain || q.y1 < p.y0 || p.y1 < q.y0) continue;
                for (uint32_t e = p.first; e < p.first + p.count; ++e)
                    for (uint32_t g = q.first; g < q.first + q.count; ++g) {
                        if (budget-- == 0) return false;
                        Crossing c;
                        switch (test(e, g, c)) {
                        case Contact::None:
                            break;
                        case Contact::Degenerate:
                            return false;
                        case Contact::Crossing:
                            crossings_.push_back(c);
                            break;
                        }
                    }
            }
            open.push_back(i);
        }
        return true;
    }

    // Each edge's crossings in order along it; their rounded points must keep that order strictly,
    // away from the edge's ends and from each other.
    bool sortCrossingsAlongEdges() {
        // Every (edge, crossing) pair, by edge and then by the parameter along it.
        std::vector<Occurrence> &along = along_;
        along.clear();
        for (uint32_t i = 0; i < crossings_.size(); ++i) {
            along.push_back({i, crossings_[i].edge[0], 0});
            along.push_back({i, crossings_[i].edge[1], 0});
        }
        const auto numerator = [&](uint32_t c, uint32_t edge) {
            return crossings_[c].edge[0] == edge ? crossings_[c].num[0] : crossings_[c].num[1];
        };
        std::sort(along.begin(), along.end(), [&](const Occurrence &a, const Occurrence &b) {
            if (a.edge != b.edge) return a.edge < b.edge;
            return __int128(numerator(a.crossing, a.edge)) * crossings_[b.crossing].den <
                   __int128(numerator(b.crossing, b.edge)) * crossings_[a.crossing].den;
        });
        for (size_t k = 0; k < along.size();) {
            const uint32_t e = along[k].edge;
            const IntPoint &p = pts_[e], &q = pts_[next_[e]];
            const cInt dx = q.X - p.X, dy = q.Y - p.Y, length = dx * dx + dy * dy;
            cInt previous = 0;
            for (uint32_t position = 0; k < along.size() && along[k].edge == e; ++k, ++position) {
                along[k].position = position;
                const IntPoint &at = crossings_[along[k].crossing].at;
                const cInt distance = (at.X - p.X) * dx + (at.Y - p.Y) * dy;
                if (distance <= previous || distance >= length) return false;
                if ((at.X == p.X && at.Y == p.Y) || (at.X == q.X && at.Y == q.Y)) return false;
                previous = distance;
            }
        }
        // No two crossings on one grid point.
        std::vector<std::pair<cInt, cInt>> &points = crossingPoints_;
        points.clear();
        for (const Crossing &c : crossings_)
            points.push_back({c.at.X, c.at.Y});
        std::sort(points.begin(), points.end());
        return std::adjacent_find(points.begin(), points.end()) == points.end();
    }

    // Whether a run of an operand with the other operand's fill `insideOther` belongs to the result's
    // boundary.
    bool keeps(int operand, bool insideOther) const {
        switch (op_) {
        case KLPathOperation::Union:
            return !insideOther;
        case KLPathOperation::Intersection:
            return insideOther;
        case KLPathOperation::Difference:
            return operand == 0 ? !insideOther : insideOther;
        case KLPathOperation::SymmetricDifference:
            break;
        }
        return false;
    }

    bool link() {
        // The side each ring's operand fills, from the winding number of the operand's other rings.
        for (uint32_t r = 0; r < rings_.size(); ++r) {
            Ring &ring = rings_[r];
            // The ring is simple: it turns left at its lowest-leftmost vertex exactly when it runs
            // anticlockwise (positive area). That corner is not straight, or its edges would overlap.
            const uint32_t m = ring.lowest;
            const uint32_t before = m == ring.begin ? ring.end - 1 : m - 1;
            const bool anticlockwise = orient(pts_[before], pts_[m], pts_[next_[m]]) > 0;
            const int others = winding(pts_[ring.begin], ring.operand, r);
            const int left = others + (anticlockwise ? 1 : 0);
            ring.boundary = filled(left) != filled(left - 1);
            ring.leftFilled = filled(left);
        }
        // The crossings met along each ring, in order from its first vertex.
        // The crossings in edge order are the occurrences ring after ring (the rings' vertices are in
        // order too).
        const std::vector<Occurrence> &occurrences = along_;
        std::vector<uint32_t> &firstOccurrence = firstOccurrence_;
        firstOccurrence.assign(rings_.size() + 1, 0);
        std::vector<uint32_t> &ringOfOccurrence = ringOfOccurrence_;
        ringOfOccurrence.resize(occurrences.size());
        for (uint32_t r = 0, k = 0; r < rings_.size(); ++r) {
            firstOccurrence[r] = k;
            for (; k < occurrences.size() && occurrences[k].edge < rings_[r].end; ++k)
                ringOfOccurrence[k] = r;
        }
        firstOccurrence[rings_.size()] = uint32_t(occurrences.size());
        // Runs: run j of a ring goes from its occurrence j to the next. Each kept run is travelled from
        // `from` to `to` (occurrence indices), with the result's inside on its left.
        std::vector<Run> &runs = runs_;
        runs.clear();
        std::vector<uint32_t> &leaving = leaving_;
        leaving.assign(crossings_.size(), kNone);
        std::vector<uint32_t> &wholeRings = wholeRings_;
        wholeRings.clear();
        for (uint32_t r = 0; r < rings_.size(); ++r) {
            const Ring &ring = rings_[r];
            const int other = 1 - ring.operand;
            int w = winding(pts_[ring.begin], other, kNone);
            const bool reversed =
                !ring.leftFilled != (op_ == KLPathOperation::Difference && ring.operand == 1);
            const uint32_t o0 = firstOccurrence[r], o1 = firstOccurrence[r + 1];
            if (o0 == o1) {
                if (ring.boundary && keeps(ring.operand, filled(w))) wholeRings.push_back(r);
                continue;
            }
            const int start = w;
            for (uint32_t j = o0; j < o1; ++j) {
                const Crossing &c = crossings_[occurrences[j].crossing];
                const uint32_t e = occurrences[j].edge, g = c.edge[other];
                const cInt s = cross(pts_[next_[g]].X - pts_[g].X, pts_[next_[g]].Y - pts_[g].Y,
                                     pts_[next_[e]].X - pts_[e].X, pts_[next_[e]].Y - pts_[e].Y);
                w += s > 0 ? 1 : -1;
                if (!ring.boundary || !keeps(ring.operand, filled(w))) continue;
                const uint32_t to = j + 1 < o1 ? j + 1 : o0;
                const Run run = reversed ? Run{to, j, true} : Run{j, to, false};
                uint32_t &slot = leaving[occurrences[run.from].crossing];
                if (slot != kNone) return false;
                slot = uint32_t(runs.size());
                runs.push_back(run);
            }
            if (w != start) return false;
        }
        // Link the runs at the crossings into rings.
        std::vector<char> &visited = visited_;
        visited.assign(runs.size(), 0);
        for (uint32_t first = 0; first < runs.size(); ++first) {
            if (visited[first]) continue;
            for (uint32_t i = first;;) {
                if (visited[i]) return false;
                visited[i] = 1;
                const Run &run = runs[i];
                // The crossing, then the vertices between the two occurrences: `count` vertices of the
                // ring from `from` on (wrapping at its end), written backwards on a reversed run.
                const uint32_t a = run.reversed ? run.to : run.from, b = run.reversed ? run.from : run.to;
                const Occurrence &oa = occurrences[a], &ob = occurrences[b];
                const Ring &source = rings_[ringOfOccurrence[a]];
                uint32_t from = 0, count = 0;
                if (!(oa.edge == ob.edge && ob.position > oa.position)) {
                    from = next_[oa.edge];
                    count = ob.edge >= from ? ob.edge - from + 1
                                            : (source.end - from) + (ob.edge - source.begin + 1);
                }
                IntPoint *point = resultPoints.room(count + 1);
                OriginSpan *origin = resultOrigins.room(count + 1);
                point[0] = crossings_[occurrences[run.from].crossing].at;
                origin[0] = {};
                // Two stretches: to the ring's end, then on from its start.
                const uint32_t tail = std::min(count, source.end - from);
                const auto place = [&](uint32_t v, uint32_t k) {
                    const uint32_t slot = run.reversed ? count - k : k + 1;
                    point[slot] = pts_[v];
                    origin[slot] = originsOf(source, v);
                };
                if (run.reversed) {
                    for (uint32_t k = 0; k < tail; ++k)
                        place(from + k, k);
                    for (uint32_t k = tail; k < count; ++k)
                        place(source.begin + (k - tail), k);
                } else {
                    for (uint32_t k = 0; k < tail; ++k) {
                        point[k + 1] = pts_[from + k];
                        origin[k + 1] = originsOf(source, from + k);
                    }
                    for (uint32_t k = tail; k < count; ++k) {
                        point[k + 1] = pts_[source.begin + (k - tail)];
                        origin[k + 1] = originsOf(source, source.begin + (k - tail));
                    }
                }
                resultPoints.commit(count + 1);
                resultOrigins.commit(count + 1);
                const uint32_t next = leaving[occurrences[run.to].crossing];
                if (next == kNone) return false;
                if (next == first) break;
                i = next;
            }
            ringStarts.push_back(uint32_t(resultPoints.size()));
        }
        for (const uint32_t r : wholeRings) {
            const Ring &ring = rings_[r];
            const bool reversed =
                !ring.leftFilled != (op_ == KLPathOperation::Difference && ring.operand == 1);
            const uint32_t count = ring.end - ring.begin;
            IntPoint *point = resultPoints.room(count);
            OriginSpan *origin = resultOrigins.room(count);
            for (uint32_t k = 0; k < count; ++k) {
                const uint32_t slot = reversed ? count - 1 - k : k;
                point[slot] = pts_[ring.begin + k];
                origin[slot] = originsOf(ring, ring.begin + k);
            }
            resultPoints.commit(count);
            resultOrigins.commit(count);
            ringStarts.push_back(uint32_t(resultPoints.size()));
        }
        return true;
    }

    static constexpr size_t kMaximumRings = 16;

    const Flattener *f_ = nullptr;
    const IntPoint *pts_ = nullptr;
    KLPathOperation op_ = KLPathOperation::Union;
    bool evenOdd_ = false;
    std::vector<uint32_t> next_;
    std::vector<Piece> pieces_;
    std::vector<uint32_t> open_;
    std::vector<std::pair<cInt, cInt>> crossingPoints_;
    std::vector<uint32_t> firstOccurrence_, ringOfOccurrence_;
    std::vector<Run> runs_;
    std::vector<uint32_t> leaving_, wholeRings_;
    std::vector<char> visited_;
    std::vector<Ring> rings_;
    std::vector<Crossing> crossings_;
    std::vector<Occurrence> along_; // the crossings met along the rings, in ring order
};

// The buffers of one thread's operations.
struct Workspace {
    Flattener flattener;
    GeneralPositionOverlay overlay;
    Rebuilder rebuilder;
};

// Out of line, so that the work on the buffers is compiled for any workspace (through its address)
// rather than for the thread's own, whose address would be looked up at every access.
[[gnu::noinline]] Workspace &threadWorkspace() {
    thread_local Workspace workspace;
    return workspace;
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
    // The buffers of the last operation on this thread are used again: a run of operations then neither
    // allocates nor faults in fresh memory each time. Whatever grew past a megabyte is let go after.
    Workspace &workspace = threadWorkspace();
    struct Trim {
        Workspace &w;
        ~Trim() {
            w.flattener.trim(kKeptBufferBytes);
            w.overlay.trim(kKeptBufferBytes);
            w.rebuilder.trim(kKeptBufferBytes);
        }
    } trim{workspace};
    Flattener &flattener = workspace.flattener;
    flattener.reset(frame);
    flattener.flatten(subject, 0);
    flattener.flatten(clip, 1);
    Rebuilder &rebuilder = workspace.rebuilder;
    rebuilder.reset(flattener, frame);
    const double sliverWidth = kSliverWidth;
    // Operands in general position (the common case) are combined directly, keeping each vertex's
    // origins; everything else goes through the engine.
    GeneralPositionOverlay &overlay = workspace.overlay;
    if (overlay.run(flattener, op, rule)) {
        // Rings of fewer than three vertices or slivers cover nothing.
        std::vector<uint32_t> &kept = overlay.keptRings;
        kept.clear();
        size_t vertices = 0;
        for (uint32_t r = 0; r + 1 < overlay.ringStarts.size(); ++r) {
            const size_t first = overlay.ringStarts[r], n = overlay.ringStarts[r + 1] - first;
            if (n < 3 || isSliver(overlay.resultPoints.data() + first, n, sliverWidth)) continue;
            kept.push_back(r);
            vertices += n;
        }
        out.reserve(vertices + 2 * kept.size());
        for (const uint32_t r : kept) {
            const size_t first = overlay.ringStarts[r], n = overlay.ringStarts[r + 1] - first;
            rebuilder.appendRing(overlay.resultPoints.data() + first, overlay.resultOrigins.data() + first, n,
                                 out);
        }
        return out;
    }
    const ClipperLib::Paths a = flattener.paths(0), b = flattener.paths(1);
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
    const OriginIndex index(flattener);
    std::vector<OriginSpan> known;
    for (const ClipperLib::Path &ring : solution) {
        known.resize(ring.size());
        for (size_t i = 0; i < ring.size(); ++i)
            known[i] = index.find(ring[i]);
        rebuilder.appendRing(ring.data(), known.data(), ring.size(), out);
    }
    return out;
}
