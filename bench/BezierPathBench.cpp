#include "BenchPaths.h"
#include "bezier/KLBezierPath.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <random>

// The path operations a selection drag and the freehand tools run per frame: the union of two curved
// paths of 1000 cubic segments each, the difference of a 100-anchor curved path from a 5000-point
// freehand outline, and the length sampling of a 5000-segment path at fidelity 1.
namespace {

// A closed freehand outline of `count` points with a little jitter.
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

void BM_UnionOfTwo1000CurvePaths(benchmark::State &state) {
    auto a = benchWavyRing(1000, 500, 500, 300, 20), b = benchWavyRing(1000, 650, 520, 300, 25);
    for (auto _ : state)
        benchmark::DoNotOptimize(a->unionWithPaths({b}, QRectF()));
}
BENCHMARK(BM_UnionOfTwo1000CurvePaths)->Unit(benchmark::kMillisecond);

void BM_Subtract100AnchorsFrom5000PointFreehand(benchmark::State &state) {
    auto a = freehand(5000), b = benchWavyRing(100, 600, 450, 150, 15);
    for (auto _ : state)
        benchmark::DoNotOptimize(a->subtractWith(*b, QRectF()));
}
BENCHMARK(BM_Subtract100AnchorsFrom5000PointFreehand)->Unit(benchmark::kMillisecond);

void BM_LengthSampling5000Segments(benchmark::State &state) {
    auto p = benchWavyRing(5000, 500, 500, 400, 30);
    for (auto _ : state) {
        p->invalidateLength();
        benchmark::DoNotOptimize(p->lengthWithFidelity(1));
    }
}
BENCHMARK(BM_LengthSampling5000Segments)->Unit(benchmark::kMillisecond);

// Very long paths: a straight line of 7e8 units, and a quarter circle of radius 1e8 (the sampling
// grows its chords with the length so that these stay quick).
void BM_LengthSamplingOfA7e8UnitLine(benchmark::State &state) {
    auto p = KLBezierPath::bezierPath();
    p->moveToPoint({0, 0});
    p->lineToPoint({7e8, 0});
    for (auto _ : state) {
        p->invalidateLength();
        benchmark::DoNotOptimize(p->lengthWithFidelity(1));
    }
    state.counters["samples"] = double(p->brushPoints().size());
}
BENCHMARK(BM_LengthSamplingOfA7e8UnitLine)->Unit(benchmark::kMillisecond);

void BM_LengthSamplingOfAnArcOfRadius1e8(benchmark::State &state) {
    const double r = 1e8, k = 4.0 / 3.0 * (std::sqrt(2.0) - 1);
    auto p = KLBezierPath::bezierPath();
    p->moveToPoint({r, 0});
    p->curveToPoint({0, r}, {r, k * r}, {k * r, r});
    for (auto _ : state) {
        p->invalidateLength();
        benchmark::DoNotOptimize(p->lengthWithFidelity(0.5));
    }
    state.counters["samples"] = double(p->brushPoints().size());
}
BENCHMARK(BM_LengthSamplingOfAnArcOfRadius1e8)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
