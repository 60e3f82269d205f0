// The curve fit behind freehand strokes and "Simplify": on the inputs a hurried hand and a loaded
// display server give (two points, repeated points, a few far-apart points, sharp turns, runs with
// jumps) the fitted chain passes every point within the error and never swings far from the track.

#include "bezier/KLCurveFitting.h"

#include <gtest/gtest.h>

#include <QRectF>
#include <algorithm>
#include <cmath>
#include <random>

namespace {

constexpr double kError = 2.5;

QPointF at(const std::array<QPointF, 4> &c, double t) {
    const double s = 1 - t;
    return s * s * s * c[0] + 3 * s * s * t * c[1] + 3 * s * t * t * c[2] + t * t * t * c[3];
}

double distanceToSegment(QPointF p, QPointF a, QPointF b) {
    const QPointF ab = b - a;
    const double len2 = QPointF::dotProduct(ab, ab);
    const double t = len2 > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / len2, 0.0, 1.0) : 0.0;
    const QPointF d = p - (a + t * ab);
    return std::hypot(d.x(), d.y());
}

double distanceToPolyline(QPointF p, const std::vector<QPointF> &line) {
    if (line.size() == 1) return std::hypot(p.x() - line[0].x(), p.y() - line[0].y());
    double best = std::numeric_limits<double>::infinity();
    for (size_t i = 1; i < line.size(); ++i)
        best = std::min(best, distanceToSegment(p, line[i - 1], line[i]));
    return best;
}

QRectF boundsOf(const std::vector<QPointF> &points) {
    double l = points[0].x(), r = l, t = points[0].y(), b = t;
    for (QPointF p : points) {
        l = std::min(l, p.x());
        r = std::max(r, p.x());
        t = std::min(t, p.y());
        b = std::max(b, p.y());
    }
    return QRectF(QPointF(l, t), QPointF(r, b));
}

struct FitReport {
    size_t curves = 0;
    double strayFromTrack = 0; // the farthest the chain gets from the input polyline
    double pointError = 0;     // the farthest an input point lies from the chain
    double outsideBounds = 0;  // the farthest the chain gets outside the input's bounds
    double handlesOutside = 0; // the farthest a control point lies outside the input's bounds
    bool chained = true;       // each curve starts where the previous one ends
};

double outside(QPointF p, const QRectF &r) {
    return std::max({r.left() - p.x(), p.x() - r.right(), r.top() - p.y(), p.y() - r.bottom(), 0.0});
}

FitReport fitAndMeasure(const std::vector<QPointF> &points) {
    FitReport report;
    const auto curves = KLFitCubicCurves(points, kError);
    report.curves = curves.size();
    if (curves.empty()) return report;
    const QRectF bounds = boundsOf(points);
    std::vector<QPointF> chain;
    for (size_t i = 0; i < curves.size(); ++i) {
        const auto &c = curves[i];
        if (i > 0 && c[0] != curves[i - 1][3]) report.chained = false;
        for (QPointF handle : {c[1], c[2]})
            report.handlesOutside = std::max(report.handlesOutside, outside(handle, bounds));
        for (int k = 0; k <= 200; ++k) {
            const QPointF p = at(c, k / 200.0);
            chain.push_back(p);
            report.strayFromTrack = std::max(report.strayFromTrack, distanceToPolyline(p, points));
            report.outsideBounds = std::max(report.outsideBounds, outside(p, bounds));
        }
    }
    for (QPointF p : points)
        report.pointError = std::max(report.pointError, distanceToPolyline(p, chain));
    return report;
}

// The bounds every fit keeps: within the error of each point, never more than twice the error from the
// track, and its handles close to the track's box (the fit checks its curves at samples a little apart
// and this check samples them finely, so a quarter unit is allowed for the sampling).
void expectBounded(const std::vector<QPointF> &points, const std::string &name) {
    const FitReport r = fitAndMeasure(points);
    SCOPED_TRACE(name);
    ASSERT_GE(r.curves, 1u);
    EXPECT_TRUE(r.chained);
    EXPECT_LE(r.pointError, kError + 0.05) << "a point lies farther than the error from the chain";
    EXPECT_LE(r.strayFromTrack, 2 * kError + 0.25) << "the chain swings away from the track";
    EXPECT_LE(r.outsideBounds, 2 * kError + 0.25) << "the chain leaves the track's bounds";
    const QRectF bounds = boundsOf(points);
    EXPECT_LE(r.handlesOutside, std::max(20.0, 0.5 * std::max(bounds.width(), bounds.height())))
        << "a handle lies far outside the track";
}

std::vector<QPointF> densePlusJumps() {
    std::vector<QPointF> points;
    for (int i = 0; i <= 40; ++i)
        points.push_back(QPointF(i * 2.0, 0.2 * (i % 3)));
    points.push_back(QPointF(400, 120)); // a stall of the display server: one event far on
    for (int i = 1; i <= 40; ++i)
        points.push_back(QPointF(400 + i * 2.0, 120 - 0.3 * (i % 2)));
    return points;
}

std::vector<QPointF> uTurn() {
    std::vector<QPointF> points;
    for (int i = 0; i <= 50; ++i)
        points.push_back(QPointF(i * 4.0, 0));
    for (int i = 50; i >= 0; --i)
        points.push_back(QPointF(i * 4.0, 3));
    return points;
}

} // namespace

TEST(KLCurveFitting, FewerThanTwoDistinctPointsGiveNoCurve) {
    EXPECT_TRUE(KLFitCubicCurves({}, kError).empty());
    EXPECT_TRUE(KLFitCubicCurves({QPointF(3, 4)}, kError).empty());
    EXPECT_TRUE(KLFitCubicCurves({QPointF(7, 7), QPointF(7, 7), QPointF(7, 7)}, kError).empty());
}

TEST(KLCurveFitting, TwoPointsGiveTheStraightLineBetweenThem) {
    const auto curves = KLFitCubicCurves({QPointF(0, 0), QPointF(90, 0)}, kError);
    ASSERT_EQ(curves.size(), 1u);
    for (QPointF p : curves[0])
        EXPECT_DOUBLE_EQ(p.y(), 0.0);
    EXPECT_EQ(curves[0][0], QPointF(0, 0));
    EXPECT_EQ(curves[0][3], QPointF(90, 0));
}

TEST(KLCurveFitting, HostileTracksStayWithinTheirBounds) {
    const struct {
        const char *name;
        std::vector<QPointF> points;
    } cases[] = {
        {"two points", {{0, 0}, {300, 40}}},
        {"repeated points", {{5, 5}, {5, 5}, {50, 20}, {50, 20}, {50, 20}, {90, 5}}},
        {"a point revisited", {{0, 0}, {200, 10}, {0, 0}}},
        {"three far points", {{0, 0}, {400, 30}, {800, 0}}},
        {"three far points turning sharply", {{0, 0}, {400, 0}, {0, 10}}},
        {"three points nearly in line", {{0, 0}, {100, 1}, {200, 0}}},
        {"a sharp U-turn", uTurn()},
        // Wave-like strokes as a loaded display server delivers them: a handful of events, far apart.
        // An unguarded least-squares fit passes each of them and swings thousands of units out.
        {"sparse wave", {{0, 0}, {80, 8}, {138, -1}, {234, -9}, {298, -2}, {381, -38}}},
        {"sparse wave 2", {{0, 0}, {100, 4}, {148, -11}, {237, -8}, {247, 9}, {298, -13}, {346, -58}}},
        {"sparse climb", {{0, 0}, {62, -48}, {75, -2}, {103, 42}, {194, 49}, {215, 96}, {315, 144}}},
        {"sparse bend", {{0, 0}, {27, -32}, {115, -74}, {133, -54}, {225, -79}}},
        {"sparse zigzag", {{49, 23}, {203, 145}, {171, 492}, {420, 317}, {312, 384}, {314, 440}, {292, 24}}},
        {"a dense run with a jump", densePlusJumps()},
    };
    for (const auto &c : cases)
        expectBounded(c.points, c.name);
}

TEST(KLCurveFitting, RandomFewPointTracksStayWithinTheirBounds) {
    // Seeded, so that every run checks the same tracks: two to eight points, either anywhere in a
    // square or as a stroke moving on in uneven steps.
    std::mt19937 random(20261219);
    std::uniform_real_distribution<double> anywhere(0, 500), step(0, 100), sideways(-50, 50);
    for (int trial = 0; trial < 3000; ++trial) {
        const int count = 2 + int(random() % 7);
        std::vector<QPointF> points;
        QPointF pen(0, 0);
        for (int i = 0; i < count; ++i) {
            if (trial % 2) {
                points.push_back(QPointF(std::round(anywhere(random)), std::round(anywhere(random))));
            } else {
                points.push_back(pen);
                pen += QPointF(std::round(step(random)), std::round(sideways(random)));
            }
        }
        if (boundsOf(points).isNull()) continue; // one place only: no curve, tested above
        expectBounded(points, "trial " + std::to_string(trial));
        if (testing::Test::HasFailure()) break;
    }
}

TEST(KLCurveFitting, ADenseSmoothTrackStillGivesFewCurves) {
    std::vector<QPointF> points;
    std::mt19937 random(7);
    std::normal_distribution<double> jitter(0, 0.7);
    for (int i = 0; i < 600; ++i) {
        const double t = i / 599.0 * 2 * M_PI;
        points.push_back(QPointF(100 * t + jitter(random), 50 * std::sin(t) + jitter(random)));
    }
    const FitReport r = fitAndMeasure(points);
    EXPECT_LT(r.curves, 40u) << "a hand's jitter is smoothed over, not followed";
    EXPECT_LE(r.pointError, kError + 0.05);
    EXPECT_LE(r.strayFromTrack, 2 * kError + 0.25);
}
