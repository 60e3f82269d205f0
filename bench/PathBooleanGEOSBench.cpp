#include "BenchPaths.h"
#include "bezier/KLBezierMath.h"
#include "bezier/KLBezierPath.h"
#include "bezier/KLPathBoolean.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <geos_c.h>
#include <random>
#include <vector>

// The path booleans side by side with GEOS (libgeos-c, the Debian package libgeos-dev) on the same
// inputs: the union of two closed wavy rings of 1000 cubic segments each, and the difference of a
// 100-anchor curved ring from a 5000-point freehand outline. Ours runs the whole operation (flattening,
// the polygon engine, rebuilding curves); GEOS gets the operands already flattened with the same chord
// error (1/256 unit) and answers polygons, so it is timed on its engine alone.
namespace {

KLBezierPathRef freehand(int count) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> jitter(-0.5, 0.5);
    auto p = KLBezierPath::bezierPath();
    for (int i = 0; i < count; ++i) {
        const double a = 2 * M_PI * i / count, r = 400 + 60 * std::sin(5 * a);
        const QPointF q(500 + r * std::cos(a) + jitter(rng), 500 + r * std::sin(a) + jitter(rng));
        if (i == 0)
            p->moveToPoint(q);
        else
            p->lineToPoint(q);
    }
    p->closePath();
    return p;
}

// One closed ring of the path, flattened with chords within 1/256 unit (the boolean's own step).
std::vector<QPointF> flattened(const cg::Path &path) {
    std::vector<QPointF> points;
    QPointF current;
    for (const cg::PathElement &e : path.elements()) {
        switch (e.type) {
        case cg::PathElementType::MoveTo:
        case cg::PathElementType::LineTo:
            current = e.points[0];
            points.push_back(current);
            break;
        case cg::PathElementType::CurveTo: {
            const QPointF d1 = current - 2 * e.points[0] + e.points[1],
                          d2 = e.points[0] - 2 * e.points[1] + e.points[2];
            const double dd = std::max(std::hypot(d1.x(), d1.y()), std::hypot(d2.x(), d2.y()));
            const int n = std::max(1, int(std::ceil(std::sqrt(6.0 * dd / (8.0 / 256.0)))));
            for (int i = 1; i <= n; ++i)
                points.push_back(KLCubicPoint(current, e.points[0], e.points[1], e.points[2], double(i) / n));
            current = e.points[2];
            break;
        }
        case cg::PathElementType::Close:
            break;
        }
    }
    // Closed exactly (QPointF's comparison is fuzzy).
    if (!points.empty() &&
        (points.front().x() != points.back().x() || points.front().y() != points.back().y()))
        points.push_back(points.front());
    return points;
}

GEOSGeometry *polygon(GEOSContextHandle_t context, const std::vector<QPointF> &ring) {
    GEOSCoordSequence *sequence = GEOSCoordSeq_create_r(context, unsigned(ring.size()), 2);
    for (size_t i = 0; i < ring.size(); ++i)
        GEOSCoordSeq_setXY_r(context, sequence, unsigned(i), ring[i].x(), ring[i].y());
    return GEOSGeom_createPolygon_r(context, GEOSGeom_createLinearRing_r(context, sequence), nullptr, 0);
}

struct Operands {
    cg::Path a, b;
};

Operands unionOperands() {
    return {benchWavyRing(1000, 500, 500, 300, 20)->nspath(),
            benchWavyRing(1000, 650, 520, 300, 25)->nspath()};
}

Operands differenceOperands() {
    return {freehand(5000)->nspath(), benchWavyRing(100, 600, 450, 150, 15)->nspath()};
}

void ours(benchmark::State &state, const Operands &o, KLPathOperation op) {
    for (auto _ : state)
        benchmark::DoNotOptimize(KLPathBooleanOperation(o.a, o.b, op, cg::FillRule::NonZero));
}

void geos(benchmark::State &state, const Operands &o, bool isUnion) {
    GEOSContextHandle_t context = GEOS_init_r();
    GEOSGeometry *a = polygon(context, flattened(o.a)), *b = polygon(context, flattened(o.b));
    for (auto _ : state) {
        GEOSGeometry *result = isUnion ? GEOSUnion_r(context, a, b) : GEOSDifference_r(context, a, b);
        benchmark::DoNotOptimize(result);
        GEOSGeom_destroy_r(context, result);
    }
    state.counters["vertices"] =
        double(GEOSGetNumCoordinates_r(context, a) + GEOSGetNumCoordinates_r(context, b));
    GEOSGeom_destroy_r(context, a);
    GEOSGeom_destroy_r(context, b);
    GEOS_finish_r(context);
}

void BM_OursUnionOfTwo1000CurveRings(benchmark::State &state) {
    ours(state, unionOperands(), KLPathOperation::Union);
}
void BM_GEOSUnionOfTwo1000CurveRings(benchmark::State &state) {
    geos(state, unionOperands(), true);
}
void BM_OursDifferenceOfFreehandAndRing(benchmark::State &state) {
    ours(state, differenceOperands(), KLPathOperation::Difference);
}
void BM_GEOSDifferenceOfFreehandAndRing(benchmark::State &state) {
    geos(state, differenceOperands(), false);
}
BENCHMARK(BM_OursUnionOfTwo1000CurveRings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GEOSUnionOfTwo1000CurveRings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursDifferenceOfFreehandAndRing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GEOSDifferenceOfFreehandAndRing)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
