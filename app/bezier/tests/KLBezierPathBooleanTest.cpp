/*
 * Checks the path boolean operations against answers worked out by other means. Many tests fill
 * both operands with Qt on a sample grid, combine the samples as plain booleans and compare them
 * with the filled result, drawn under both fill rules; others compare areas, count rings, elements
 * or curves, or look for edges travelled twice. Some call KLPathBooleanOperation directly on cg
 * paths, others go through the methods of KLBezierPath. The random tests use fixed seeds, and each
 * test builds its own operands.
 */
#include "BezierTestSupport.h"
#include "bezier/KLBezierAnchor.h"
#include "bezier/KLBezierMath.h"
#include "bezier/KLPathBoolean.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <thread>

namespace {

constexpr double kSamples = 16; // raster samples per canvas unit

// The inside of a path as a raster of `rect` at kSamples per unit, under the rule.
QImage raster(const KLBezierPath &path, cg::FillRule rule, const QRectF &rect) {
    QImage image(int(std::ceil(rect.width() * kSamples)), int(std::ceil(rect.height() * kSamples)),
                 QImage::Format_Grayscale8);
    image.fill(0);
    QPainter painter(&image);
    // Without antialiasing a pixel is either filled or not, so a sample is 0 or 255 and inside()
    // has no partly covered pixels to judge.
    painter.setRenderHint(QPainter::Antialiasing, false);
    // QPainter applies the transform set last to the points first, so a point is moved to the
    // rect's origin in canvas units and then enlarged. With rect.x() = -1, x = 4 lands at (4 + 1)
    // · 16 = 80; swapping the calls would shift by samples instead of units.
    painter.scale(kSamples, kSamples);
    painter.translate(-rect.x(), -rect.y());
    painter.fillPath(path.nspath().toQPainterPath(rule), Qt::white);
    return image;
}

bool inside(const QImage &image, int x, int y) {
    return qGray(image.pixel(x, y)) > 127;
}

// Compares the sample with its eight neighbours. Those off the image are passed over, so the rim
// of the raster does not count as a boundary.
bool nearBoundary(const QImage &image, int x, int y) {
    const bool v = inside(image, x, y);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < image.width() && ny < image.height() && inside(image, nx, ny) != v)
                return true;
        }
    return false;
}

bool apply(KLPathOperation op, bool a, bool b) {
    switch (op) {
    case KLPathOperation::Union:
        return a || b;
    case KLPathOperation::Intersection:
        return a && b;
    case KLPathOperation::Difference:
        return a && !b;
    case KLPathOperation::SymmetricDifference:
        return a != b;
    }
    return false;
}

// The raster window for two operands, with a margin of one unit so that a result reaching a little
// outside them still shows up as wrong samples. Control point boxes contain the curves, so no
// operand is cut off. An infinite box is passed over, as uniting with it would ruin the window
// size.
QRectF unitedBounds(const KLBezierPath &a, const KLBezierPath &b) {
    QRectF r;
    for (const KLBezierPath *p : {&a, &b}) {
        const QRectF q = p->controlPointBounds();
        if (std::isinf(q.x())) continue;
        r = r.isNull() ? q : r.united(q);
    }
    return r.adjusted(-1, -1, 1, 1);
}

// Compares the result with the operands' rasters; mismatches are allowed only within one sample of
// a boundary. The result must fill the same under both rules. Answers the number of inside samples.
int expectMatchesOracle(const KLBezierPath &a, const KLBezierPath &b, KLPathOperation op, cg::FillRule rule,
                        const KLBezierPath &result, const std::string &name) {
    const QRectF rect = unitedBounds(a, b);
    const QImage ra = raster(a, rule, rect), rb = raster(b, rule, rect);
    const QImage rn = raster(result, cg::FillRule::NonZero, rect),
                 re = raster(result, cg::FillRule::EvenOdd, rect);
    int bad = 0, count = 0;
    for (int y = 0; y < ra.height(); ++y)
        for (int x = 0; x < ra.width(); ++x) {
            const bool expected = apply(op, inside(ra, x, y), inside(rb, x, y));
            count += inside(rn, x, y);
            for (const QImage *r : {&rn, &re}) {
                if (inside(*r, x, y) == expected) continue;
                // The result's outline is made of pieces of the operands' outlines, so rounding
                // can flip a sample only beside one of those; a wrong region further in has no
                // such excuse. Thinner differences along an edge are left to the area and edge
                // tests below.
                if (nearBoundary(ra, x, y) || nearBoundary(rb, x, y)) continue;
                if (++bad <= 3)
                    ADD_FAILURE() << name << ": sample (" << x << ", " << y << ") is " << inside(*r, x, y)
                                  << ", expected " << expected;
            }
        }
    EXPECT_EQ(bad, 0) << name;
    return count;
}

KLBezierPathRef oval(const QRectF &r) {
    return KLBezierPath::KLBezierPathWithPath(KLBNSBezierOvalWithBounds(r));
}

// Records a failed operation as a test failure with the error's text, then answers an empty path,
// so callers can dereference the result without a check and the remaining combinations still run.
KLBezierPathRef run(const KLBezierPath &a, const KLBezierPath &b, KLPathOperation op, cg::FillRule rule) {
    ns::Error error;
    const auto result = KLPathBooleanOperation(a.nspath(), b.nspath(), op, rule, &error);
    EXPECT_TRUE(result) << error.description().toStdString();
    return result ? KLBezierPath::KLBezierPathWithPath(*result) : KLBezierPath::bezierPath();
}

// A square with a square hole (opposite directions, so it has the hole under both rules).
KLBezierPathRef squareWithHole() {
    auto p = rectPath(0, 0, 20, 20);
    // The second subpath runs the other way round, so inside it the winding is 1 - 1 = 0 and the
    // crossing count 2: empty under non-zero and even-odd alike.
    p->moveToPoint({5, 5});
    p->lineToPoint({5, 15});
    p->lineToPoint({15, 15});
    p->lineToPoint({15, 5});
    p->closePath();
    return p;
}

// One path made of two overlapping squares drawn in the same direction.
KLBezierPathRef selfOverlapping() {
    // Both squares wind the same way, so the winding is 2 on the shared part from (5, 5) to (10,
    // 10): filled under non-zero, empty under even-odd.
    auto p = rectPath(0, 0, 10, 10);
    auto q = rectPath(5, 5, 10, 10);
    p->appendKLPath(*q);
    return p;
}

} // namespace

// One row of the parameterised test. The operands are held as functions, so the paths are built
// inside the test body and no two cases share a path that an operation could change.
struct BooleanCase {
    std::string name;
    std::function<KLBezierPathRef()> a, b;
    KLPathOperation op;
    cg::FillRule rule;
};

void PrintTo(const BooleanCase &c, std::ostream *os) {
    *os << c.name;
}

class BooleanOracle : public testing::TestWithParam<BooleanCase> {};

TEST_P(BooleanOracle, ResultMatchesTheRasterOfTheOperands) {
    const BooleanCase &c = GetParam();
    auto a = c.a(), b = c.b();
    auto a0 = a->copy(), b0 = b->copy();
    auto result = run(*a, *b, c.op, c.rule);
    expectMatchesOracle(*a, *b, c.op, c.rule, *result, c.name);
    EXPECT_TRUE(a->isEqualToPath(*a0) && b->isEqualToPath(*b0)) << "operands unchanged";
}

// The self-overlap cases unite with a unit square apart at (30, 30), so all that differs between
// them is how the rule reads the doubly covered part. The last argument makes each case's name the
// test's suffix, so names must be unique and use only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, BooleanOracle,
    testing::Values(BooleanCase{"OverlappingSquaresUnion", [] { return rectPath(0, 0, 10, 10); },
                                [] { return rectPath(5, 5, 10, 10); }, KLPathOperation::Union,
                                cg::FillRule::EvenOdd},
                    BooleanCase{"OverlappingSquaresXor", [] { return rectPath(0, 0, 10, 10); },
                                [] { return rectPath(5, 5, 10, 10); }, KLPathOperation::SymmetricDifference,
                                cg::FillRule::EvenOdd},
                    BooleanCase{"SelfOverlapEvenOdd", selfOverlapping, [] { return rectPath(30, 30, 1, 1); },
                                KLPathOperation::Union, cg::FillRule::EvenOdd},
                    BooleanCase{"SelfOverlapNonZero", selfOverlapping, [] { return rectPath(30, 30, 1, 1); },
                                KLPathOperation::Union, cg::FillRule::NonZero},
                    BooleanCase{"HoleMinusSquare", squareWithHole, [] { return rectPath(12, 2, 6, 6); },
                                KLPathOperation::Difference, cg::FillRule::NonZero},
                    BooleanCase{"OvalMinusRect", [] { return oval(QRectF(0, 0, 40, 20)); },
                                [] { return rectPath(20, -5, 30, 30); }, KLPathOperation::Difference,
                                cg::FillRule::EvenOdd},
                    BooleanCase{"OvalsIntersect", [] { return oval(QRectF(0, 0, 20, 20)); },
                                [] { return oval(QRectF(10, 5, 20, 10)); }, KLPathOperation::Intersection,
                                cg::FillRule::NonZero},
                    BooleanCase{"EmptyOperand", [] { return rectPath(0, 0, 10, 10); },
                                [] { return KLBezierPath::bezierPath(); }, KLPathOperation::Union,
                                cg::FillRule::EvenOdd}),
    [](const testing::TestParamInfo<BooleanCase> &info) { return info.param.name; });

TEST(KLBezierPathBoolean, OverlappingSquaresGiveOneClosedOutline) {
    auto a = rectPath(0, 0, 10, 10), b = rectPath(5, 5, 10, 10);
    auto u = a->unionWithPaths({b}, QRectF());
    ASSERT_TRUE(u);
    EXPECT_EQ(u->countOfMoveToSegments(), 1u);
    EXPECT_EQ(u->flastSegment()->type, KLBezierClose);
    // Three corners of each square survive and the two crossings (10, 5) and (5, 10) join them: 3
    // + 3 + 2 = 8. The corners (10, 10) and (5, 5) end up inside.
    EXPECT_EQ(u->anchorCount(), 8u);
}

TEST(KLBezierPathBoolean, SelfOverlapFollowsTheRuleOfEachForm) {
    auto p = selfOverlapping();
    auto far = rectPath(30, 30, 1, 1);
    auto evenOdd = p->unionWithPaths({far}, QRectF());
    auto nonZero = p->paperUniteWithPaths({far}, QRectF());
    ASSERT_TRUE(evenOdd && nonZero);
    EXPECT_FALSE(evenOdd->containsPoint({7.5, 7.5})) << "doubly covered is outside under even-odd";
    EXPECT_TRUE(nonZero->containsPoint({7.5, 7.5}));
    EXPECT_TRUE(evenOdd->containsPoint({2, 2}));
}

TEST(KLBezierPathBoolean, SquaresSharingAnEdgeMergeIntoOneRun) {
    auto a = rectPath(0, 0, 10, 10), b = rectPath(10, 0, 10, 10);
    auto u = a->unionWithPaths({b}, QRectF());
    ASSERT_TRUE(u);
    EXPECT_EQ(u->countOfMoveToSegments(), 1u);
    const int area =
        expectMatchesOracle(*a, *b, KLPathOperation::Union, cg::FillRule::EvenOdd, *u, "shared edge");
    EXPECT_NEAR(area / (kSamples * kSamples), 200, 1);
    // Anchors are accepted only on the lines that bound the 20 by 10 result. One at (10, 5) would
    // mean that part of the shared edge x = 10 survived; (10, 0) and (10, 10) still pass.
    for (const auto &anchor : u->anchors()) {
        const QPointF p = anchor->location();
        EXPECT_TRUE(p.x() == 0 || p.x() == 20 || p.y() == 0 || p.y() == 10) << p.x() << ", " << p.y();
    }
}

TEST(KLBezierPathBoolean, APathWithItself) {
    auto a = oval(QRectF(0, 0, 30, 20));
    auto u = a->unionWithPaths({a->copy()}, QRectF());
    auto i = a->intersectWithPaths({a->copy()}, QRectF());
    expectMatchesOracle(*a, *a, KLPathOperation::Union, cg::FillRule::EvenOdd, *u, "A u A");
    expectMatchesOracle(*a, *a, KLPathOperation::Intersection, cg::FillRule::EvenOdd, *i, "A n A");
    EXPECT_EQ(u->countOfMoveToSegments(), 1u);
    // Every edge lies exactly on one of the other operand's, so nothing remains; the answer must
    // still be a path, one without elements, and not null.
    auto d = a->subtractWith(*a->copy(), QRectF());
    ASSERT_TRUE(d);
    EXPECT_EQ(d->elementCount(), 0u);
}

TEST(KLBezierPathBoolean, CirclesTouchingAtOnePoint) {
    // The circles meet only at (10, 5). The union must keep two rings instead of joining them
    // through that point, and the intersection must be a path without elements, since a single
    // point has no area.
    auto a = oval(QRectF(0, 0, 10, 10)), b = oval(QRectF(10, 0, 10, 10));
    auto u = a->unionWithPaths({b}, QRectF());
    EXPECT_EQ(u->countOfMoveToSegments(), 2u);
    auto i = a->intersectWithPaths({b}, QRectF());
    ASSERT_TRUE(i);
    EXPECT_EQ(i->elementCount(), 0u);
}

TEST(KLBezierPathBoolean, OvalMinusRectangleKeepsCurvesOnTheOval) {
    const QRectF r(0, 0, 40, 20);
    const cg::Path ovalPath = KLBNSBezierOvalWithBounds(r);
    auto a = oval(r);
    // The cut at x = 20 passes through the oval's own vertices (20, 20) and (20, 0). The two left
    // curves are therefore kept whole, and a move, those curves, one straight cut and a close stay
    // within the limit of six elements.
    auto d = a->subtractWith(*rectPath(20, -5, 30, 30), QRectF());
    ASSERT_TRUE(d);
    int curves = 0;
    for (const KLBezierSegment *s = d->fhead(); s; s = s->next) {
        if (s->type != KLBezierCurveTo) continue;
        ++curves;
        for (int k = 0; k <= 1000; ++k) {
            const QPointF p = KLPointForTInBezierSegment(*s, k / 1000.0);
            // Each sampled point is measured against all four curves of the original oval and the
            // nearest counts. A curve starts where the element before it ends, which is points[0]
            // for the move and points[2] for a curve. The bound of 1/256 is the largest chord
            // error used in flattening.
            double best = 1e9;
            for (int e = 1; e <= 4; ++e) {
                const QPointF prev = ovalPath.element(e - 1).type == cg::PathElementType::MoveTo
                                         ? ovalPath.element(e - 1).points[0]
                                         : ovalPath.element(e - 1).points[2];
                const QPointF c[4] = {prev, ovalPath.element(e).points[0], ovalPath.element(e).points[1],
                                      ovalPath.element(e).points[2]};
                const QPointF q = GVNearestPointOnCurve(c, nullptr, p);
                best = std::min(best, std::hypot(q.x() - p.x(), q.y() - p.y()));
            }
            ASSERT_LE(best, 1.0 / 256) << "curve point " << k;
        }
    }
    EXPECT_EQ(curves, 2) << "the left half of the oval stays two curves";
    EXPECT_LE(d->elementCount(), 6u);
}

TEST(KLBezierPathBoolean, LargeCoordinatesAndTinyFeatures) {
    auto a = rectPath(1e6, 1e6, 10, 10), b = rectPath(1e6 + 5, 1e6 + 5, 10, 10);
    auto u = a->unionWithPaths({b}, QRectF());
    expectMatchesOracle(*a, *b, KLPathOperation::Union, cg::FillRule::EvenOdd, *u, "1e6");
    // The squares overlap from 0.002 to 0.004, far less than one raster sample of 0.0625 unit, so
    // the result's box is checked instead of its samples.
    auto t1 = rectPath(0, 0, 0.004, 0.004), t2 = rectPath(0.002, 0.002, 0.004, 0.004);
    auto ti = t1->intersectWithPaths({t2}, QRectF());
    ASSERT_TRUE(ti);
    const QRectF b2 = ti->bounds();
    EXPECT_NEAR(b2.x(), 0.002, 1e-6);
    EXPECT_NEAR(b2.width(), 0.002, 1e-6);
    ns::Error error;
    // 1e12 lies beyond KLPathBooleanMaximumCoordinate, 2^32 or about 4.29e9, so the operation must
    // answer nothing and give the reason in the error.
    auto far = rectPath(1e12, 0, 1, 1);
    EXPECT_FALSE(far->unionWithPaths({a}, QRectF(), &error));
    EXPECT_EQ(error.domain(), KLBezierPathErrorDomain);
    EXPECT_EQ(error.code(), int(KLBezierPathError::CoordinatesOutOfRange));
}

TEST(KLBezierPathBoolean, RandomPolygonAndCurvePairsUnderAllOperations) {
    std::mt19937 rng(1234);
    std::uniform_real_distribution<double> coord(0, 30);
    // Draws one move, 3 to 7 lines or curves and a close. Nothing keeps the outline from crossing
    // itself, so these operands also exercise the handling of self-intersections, where the two
    // fill rules part.
    const auto randomPath = [&](bool curves) {
        auto p = KLBezierPath::bezierPath();
        p->moveToPoint({coord(rng), coord(rng)});
        const int n = 3 + int(rng() % 5);
        for (int i = 0; i < n; ++i) {
            if (curves && rng() % 2)
                p->curveToPoint({coord(rng), coord(rng)}, {coord(rng), coord(rng)}, {coord(rng), coord(rng)});
            else
                p->lineToPoint({coord(rng), coord(rng)});
        }
        p->closePath();
        return p;
    };
    for (int round = 0; round < 12; ++round) {
        // a may hold curves on odd rounds and b on rounds divisible by 3, so all four pairings
        // occur: round 0 has them in b only, 1 in a only, 2 in neither and 3 in both.
        auto a = randomPath(round % 2), b = randomPath(round % 3 == 0);
        for (auto op : {KLPathOperation::Union, KLPathOperation::Intersection, KLPathOperation::Difference,
                        KLPathOperation::SymmetricDifference})
            for (auto rule : {cg::FillRule::EvenOdd, cg::FillRule::NonZero})
                expectMatchesOracle(*a, *b, op, rule, *run(*a, *b, op, rule),
                                    "round " + std::to_string(round) + " op " + std::to_string(int(op)));
    }
}

TEST(KLBezierPathBoolean, EmptyArrayAnswersTheReceiverItself) {
    auto a = rectPath(0, 0, 1, 1);
    EXPECT_EQ(a->unionWithPaths({}, QRectF()), a);
    EXPECT_EQ(a->intersectWithPaths({}, QRectF()), a);
}

TEST(KLBezierPathBoolean, PaperDivisionExclusionAndTheOperandsStayOpen) {
    // The receiver has three lines and no close. Division must fill it as if it were closed, yet
    // leave it open, which the comparison with the copy shows.
    auto a = polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, false), b = rectPath(5, 5, 10, 10);
    auto a0 = a->copy();
    const auto parts = a->paperDivideWith(*b, QRectF());
    ASSERT_EQ(parts.size(), 3);
    EXPECT_NEAR(parts[2]->bounds().width(), 5, 1e-9) << "the overlap";
    EXPECT_TRUE(a->isEqualToPath(*a0)) << "the receiver is not closed";
    EXPECT_TRUE(a->paperDivideWith(*rectPath(50, 50, 5, 5), QRectF()).isEmpty());
    EXPECT_EQ(a->paperExcludeWith(*b, QRectF()).size(), 1);
    ns::Error error;
    EXPECT_FALSE(a->paperSimpleBoolCommand("explode", *b, QRectF(), &error));
    EXPECT_EQ(error.code(), int(KLBezierPathError::UnknownCommand));
    // Unlike intersectWithPaths, which answers a path without elements for circles that only
    // touch, this form answers no path at all when nothing is left, so its callers must test the
    // result before use.
    EXPECT_FALSE(a->paperIntersectWithPaths({rectPath(50, 50, 5, 5)}, QRectF())) << "empty answers none";
    EXPECT_EQ(a->paperComplexBoolCommand("divide", *b, QRectF()).size(), 2);
}

TEST(KLBezierPathBoolean, SimplifyingAFreehandPolyline) {
    auto p = KLBezierPath::bezierPath();
    std::vector<QPointF> points;
    // One full sine wave, 50 high, with a ripple of 3 units in x and a fine one of 0.3 in y. The
    // fine ripple is well inside the 2.5 units allowed below, so 499 short lines can shrink to
    // fewer than 60 elements.
    for (int i = 0; i < 500; ++i) {
        const double t = i / 499.0 * 2 * M_PI;
        points.emplace_back(100 * t + 3 * std::sin(7 * t), 50 * std::sin(t) + 0.3 * std::sin(40 * t));
    }
    p->moveToPoint(points[0]);
    for (size_t i = 1; i < points.size(); ++i)
        p->lineToPoint(points[i]);
    auto s = p->paperSimplifyInBounds(QRectF());
    ASSERT_TRUE(s);
    EXPECT_LT(s->elementCount(), 60u);
    for (QPointF q : points) {
        int64_t segment = -1;
        const QPointF near = s->locationOnPathClosestToPoint(q, 0.05, 3, &segment);
        EXPECT_LE(std::hypot(near.x() - q.x(), near.y() - q.y()), 2.5 + 1e-3);
    }
    EXPECT_EQ(p->elementCount(), 500u);
}

TEST(KLBezierPathBoolean, JSONExport) {
    auto p = KLBezierPath::bezierPath();
    p->moveToPoint({1, 2});
    p->curveToPoint({5, 6}, {2, 3}, {4, 5});
    p->closePath();
    EXPECT_EQ(p->paperExportJSON(),
              R"(["Path",{"applyMatrix":true,"closed":true,"segments":[[1,2],[[5,6],[-3,-3],[-1,-1]]]}])");
}

namespace {

// The area a result fills: its rings are oriented (holes against outer rings), so the signed shoelace
// sum over finely flattened curves is the filled area.
double filledArea(const cg::Path &path) {
    double twice = 0;
    QPointF current, start;
    // Twice the signed area of the triangle from the origin to a and b. Around a ring these sum to
    // twice its area, signed by direction, so a hole is subtracted: a 10 by 10 square with a 2 by
    // 2 hole gives 200 - 8 = 192, area 96.
    const auto edge = [&](QPointF a, QPointF b) { twice += a.x() * b.y() - b.x() * a.y(); };
    for (const cg::PathElement &e : path.elements()) {
        switch (e.type) {
        case cg::PathElementType::MoveTo:
            // An open subpath is closed in a straight line before the next one starts. After a
            // Close, current equals start and this edge adds nothing.
            edge(current, start);
            current = start = e.points[0];
            break;
        case cg::PathElementType::LineTo:
            edge(current, e.points[0]);
            current = e.points[0];
            break;
        case cg::PathElementType::CurveTo: {
            QPointF prev = current;
            for (int k = 1; k <= 256; ++k) {
                const QPointF q = KLCubicPoint(current, e.points[0], e.points[1], e.points[2], k / 256.0);
                edge(prev, q);
                prev = q;
            }
            current = e.points[2];
            break;
        }
        case cg::PathElementType::Close:
            edge(current, start);
            current = start;
            break;
        }
    }
    edge(current, start);
    // The sign only tells which way the outer rings run, so it is dropped once, at the end;
    // dropping it for each ring would add the holes instead of subtracting them.
    return std::abs(twice) / 2;
}

// The areas of each ring of a path (its subpaths), unsigned.
std::vector<double> ringAreas(const cg::Path &path) {
    std::vector<double> areas;
    cg::Path ring;
    // Measures the ring gathered so far and starts afresh. It runs before each move is added and
    // once more after the loop, since no move follows the last ring. A ring without area gets an
    // entry too, so the list's length is the number of rings.
    const auto flush = [&] {
        if (!ring.elements().empty()) areas.push_back(filledArea(ring));
        ring = cg::Path();
    };
    for (const cg::PathElement &e : path.elements()) {
        if (e.type == cg::PathElementType::MoveTo) flush();
        switch (e.type) {
        case cg::PathElementType::MoveTo:
            ring.moveTo(e.points[0]);
            break;
        case cg::PathElementType::LineTo:
            ring.lineTo(e.points[0]);
            break;
        case cg::PathElementType::CurveTo:
            ring.curveTo(e.points[0], e.points[1], e.points[2]);
            break;
        case cg::PathElementType::Close:
            ring.closePath();
            break;
        }
    }
    flush();
    return areas;
}

// Scales about the origin, control points included, so the shape stays similar and its area grows
// by s squared, which the scale test divides out again.
cg::Path scaled(const cg::Path &path, double s) {
    cg::Path out;
    for (const cg::PathElement &e : path.elements()) {
        switch (e.type) {
        case cg::PathElementType::MoveTo:
            out.moveTo(e.points[0] * s);
            break;
        case cg::PathElementType::LineTo:
            out.lineTo(e.points[0] * s);
            break;
        case cg::PathElementType::CurveTo:
            out.curveTo(e.points[0] * s, e.points[1] * s, e.points[2] * s);
            break;
        case cg::PathElementType::Close:
            out.closePath();
            break;
        }
    }
    return out;
}

cg::Path rectangle(double x, double y, double w, double h) {
    return rectPath(x, y, w, h)->nspath();
}

// Four cubics that start at the left and pass through larger y first, the opposite way round from
// rectangle(), which sets out along x.
cg::Path circle(double cx, double cy, double r) {
    return KLBNSBezierOvalWithBounds(QRectF(cx - r, cy - r, 2 * r, 2 * r));
}

struct ScaledCase {
    const char *name;
    cg::Path a, b;
    double unionArea, intersectionArea, differenceArea;
};

} // namespace

// Every case at four scales: the areas of the four operations agree with the exact areas within 0.5 %,
// whatever the units. (The four-curve circle has an area 0.03 % above a true circle's.)
TEST(KLBezierPathBoolean, AreasDoNotDependOnTheScale) {
    const double pi = M_PI;
    // The overlap of two unit circles whose centres are 1 apart: about 2.094 - 0.866 = 1.228.
    const double lens = 2 * std::acos(0.5) - 0.5 * std::sqrt(3.0);
    // In the first case the square covers a quarter of the circle, area pi, so the union is 4 pi +
    // 4 - pi. The sliver has area 0.08 and crosses the unit circle over a length of nearly 2, so
    // about 0.04 lies inside and the union is pi - 0.04 + 0.08.
    const std::vector<ScaledCase> cases = {
        {"circle and square at its centre", circle(0, 0, 2), rectangle(0, 0, 2, 2), 4 * pi + 4 - pi, pi,
         3 * pi},
        {"overlapping squares", rectangle(0, 0, 2, 2), rectangle(1, 1, 2, 2), 7, 1, 3},
        {"overlapping circles", circle(0, 0, 1), circle(1, 0, 1), 2 * pi - lens, lens, pi - lens},
        {"square in a circle", circle(0, 0, 2), rectangle(-0.5, -0.5, 1, 1), 4 * pi, 1, 4 * pi - 1},
        {"thin sliver across a circle", circle(0, 0, 1), rectangle(-2, -0.01, 4, 0.02), pi - 0.02 * 2 + 0.08,
         0.02 * 2, pi - 0.04},
    };
    for (const ScaledCase &c : cases)
        for (const double s : {1e-3, 1.0, 1e3, 1e5}) {
            const double s2 = s * s;
            const double xorArea = c.unionArea - c.intersectionArea;
            for (const auto &[op, expected] : std::vector<std::pair<KLPathOperation, double>>{
                     {KLPathOperation::Union, c.unionArea},
                     {KLPathOperation::Intersection, c.intersectionArea},
                     {KLPathOperation::Difference, c.differenceArea},
                     {KLPathOperation::SymmetricDifference, xorArea}}) {
                ns::Error error;
                const auto result =
                    KLPathBooleanOperation(scaled(c.a, s), scaled(c.b, s), op, cg::FillRule::NonZero, &error);
                ASSERT_TRUE(result) << c.name << " at " << s << ": " << error.description().toStdString();
                // The tolerance is relative, so it binds small results too: the sliver's
                // intersection of 0.04 may be off by 0.0002 at most.
                EXPECT_NEAR(filledArea(*result) / s2, expected, expected * 0.005)
                    << c.name << " at scale " << s << ", operation " << int(op);
            }
        }
}

// Operands without area give an empty result, not an error.
TEST(KLBezierPathBoolean, OperandsWithoutAreaGiveAnEmptyResult) {
    cg::Path moveOnly;
    moveOnly.moveTo({3, 3});
    cg::Path flat;
    flat.moveTo({0, 0});
    flat.lineTo({10, 0});
    flat.lineTo({5, 0});
    flat.closePath();
    cg::Path line;
    line.moveTo({0, 0});
    line.lineTo({10, 10});
    const cg::Path square = rectangle(0, 0, 10, 10);
    const std::vector<std::pair<const char *, cg::Path>> empties = {
        {"empty", cg::Path()}, {"move only", moveOnly}, {"flat triangle", flat}, {"open line", line}};
    for (const auto &[name, e] : empties)
        for (const auto op : {KLPathOperation::Union, KLPathOperation::Intersection,
                              KLPathOperation::Difference, KLPathOperation::SymmetricDifference})
            for (const auto rule : {cg::FillRule::NonZero, cg::FillRule::EvenOdd}) {
                ns::Error error;
                const auto both = KLPathBooleanOperation(e, e, op, rule, &error);
                ASSERT_TRUE(both) << name << ": " << error.description().toStdString();
                EXPECT_TRUE(both->elements().empty()) << name;
                const auto withSquare = KLPathBooleanOperation(e, square, op, rule, &error);
                ASSERT_TRUE(withSquare) << name << ": " << error.description().toStdString();
                // The empty operand comes first, so the square is the clip: union and exclusive-or
                // keep its area of 100, intersection and difference keep nothing. With the
                // operands swapped, the difference would keep the square as well.
                const bool keepsSquare =
                    op == KLPathOperation::Union || op == KLPathOperation::SymmetricDifference;
                EXPECT_NEAR(filledArea(*withSquare), keepsSquare ? 100 : 0, 1e-9)
                    << name << " op " << int(op);
            }
}

// Exclusive-or of operands that share edges: the five-pointed star filled whole (a simple outline)
// against the same star drawn as a pentagram under even-odd (the tips only) is the inner pentagon, one
// ring, with no zero-area sliver or hole covering a tip.
TEST(KLBezierPathBoolean, ExclusiveOrOfOperandsSharingEdgesLeavesNoSlivers) {
    for (const double s : {1e-3, 1.0, 1e3}) {
        QPointF outer[5], inner[5];
        for (int k = 0; k < 5; ++k) {
            // The outer corners are 72 degrees apart, starting at -90; the inner ones sit halfway
            // between, 36 degrees further on, at a radius of about 38.2.
            const double a = -M_PI / 2 + k * 2 * M_PI / 5;
            outer[k] = QPointF(100 * std::cos(a), 100 * std::sin(a)) * s;
        }
        // The inner corners are the crossings of the pentagram's lines.
        const double innerRadius = 100 * std::cos(2 * M_PI / 5) / std::cos(M_PI / 5);
        for (int k = 0; k < 5; ++k) {
            const double a = -M_PI / 2 + M_PI / 5 + k * 2 * M_PI / 5;
            inner[k] = QPointF(innerRadius * std::cos(a), innerRadius * std::sin(a)) * s;
        }
        cg::Path outline;
        outline.moveTo(outer[0]);
        for (int k = 0; k < 5; ++k) {
            if (k) outline.lineTo(outer[k]);
            outline.lineTo(inner[k]);
        }
        outline.closePath();
        cg::Path pentagram;
        pentagram.moveTo(outer[0]);
        // Steps of two corners give the order 0, 2, 4, 1, 3, and the close runs back to 0. The
        // lines wind once around each tip and twice around the middle, which is why even-odd
        // leaves the middle empty.
        for (int k = 1; k <= 4; ++k)
            pentagram.lineTo(outer[(2 * k) % 5]);
        pentagram.closePath();
        // Five triangles from the centre, each half of r squared times sin 72°. innerRadius is
        // unscaled, hence s twice; at s = 1 the area is about 3469.
        const double pentagonArea = 5 * 0.5 * innerRadius * innerRadius * std::sin(2 * M_PI / 5) * s * s;
        for (const auto rule : {cg::FillRule::EvenOdd}) {
            const auto x =
                KLPathBooleanOperation(outline, pentagram, KLPathOperation::SymmetricDifference, rule);
            ASSERT_TRUE(x);
            const std::vector<double> areas = ringAreas(*x);
            // The count catches what the area can't: a zero-area ring along a tip would hardly
            // move the total but would make the size 2.
            ASSERT_EQ(areas.size(), 1u) << "scale " << s;
            EXPECT_NEAR(areas[0], pentagonArea, pentagonArea * 1e-6) << "scale " << s;
        }
        // The same with both operands made by the operation: the pentagram under non-zero (the whole
        // star) and under even-odd (the tips), combined under either rule.
        const auto whole =
            KLPathBooleanOperation(pentagram, cg::Path(), KLPathOperation::Union, cg::FillRule::NonZero);
        const auto tips =
            KLPathBooleanOperation(pentagram, cg::Path(), KLPathOperation::Union, cg::FillRule::EvenOdd);
        ASSERT_TRUE(whole && tips);
        for (const auto rule : {cg::FillRule::EvenOdd, cg::FillRule::NonZero}) {
            const auto x = KLPathBooleanOperation(*whole, *tips, KLPathOperation::SymmetricDifference, rule);
            ASSERT_TRUE(x);
            const std::vector<double> areas = ringAreas(*x);
            ASSERT_EQ(areas.size(), 1u) << "scale " << s << " rule " << int(rule);
            EXPECT_NEAR(areas[0], pentagonArea, pentagonArea * 1e-6) << "scale " << s;
        }
        // Under non-zero the pentagram fills the whole star: nothing is left.
        const auto none = KLPathBooleanOperation(outline, pentagram, KLPathOperation::SymmetricDifference,
                                                 cg::FillRule::NonZero);
        ASSERT_TRUE(none);
        // The middle, wound twice, counts as filled under non-zero, so both operands cover the
        // same star. An empty list means no rings at all, not merely no area.
        EXPECT_TRUE(ringAreas(*none).empty()) << "scale " << s;
    }
}
// Unions of rectangles on a whole-number lattice share many edges. The results match the raster of the
// operands, and no edge is travelled twice (no two rings meet along an edge, no ring doubles back).
TEST(KLBezierPathBoolean, RectanglesOnALatticeGiveRingsThatShareNoEdge) {
    std::mt19937 rng(7);
    for (int round = 0; round < 60; ++round) {
        auto a = KLBezierPath::bezierPath(), b = KLBezierPath::bezierPath();
        for (KLBezierPath *p : {a.get(), b.get()})
            for (int k = 0; k < 3; ++k) {
                // Corners lie on whole numbers from 0 to 6, so the rectangles often share whole or
                // partial edges, between the operands and within one. Where those of one operand
                // overlap, the winding exceeds 1 and the two rules can differ.
                const int x = int(rng() % 4), y = int(rng() % 4), w = 1 + int(rng() % 3),
                          h = 1 + int(rng() % 3);
                p->appendKLPath(*rectPath(x, y, w, h));
            }
        for (const auto op : {KLPathOperation::Union, KLPathOperation::Intersection,
                              KLPathOperation::Difference, KLPathOperation::SymmetricDifference})
            for (const auto rule : {cg::FillRule::EvenOdd, cg::FillRule::NonZero}) {
                const std::string name = "round " + std::to_string(round) + " op " + std::to_string(int(op)) +
                                         " rule " + std::to_string(int(rule));
                const auto result = KLPathBooleanOperation(a->nspath(), b->nspath(), op, rule);
                ASSERT_TRUE(result) << name;
                expectMatchesOracle(*a, *b, op, rule, *KLBezierPath::KLBezierPathWithPath(*result), name);
                std::set<std::pair<std::pair<double, double>, std::pair<double, double>>> edges;
                QPointF start, current;
                const auto edge = [&](QPointF p, QPointF q) {
                    const std::pair<double, double> u(p.x(), p.y()), v(q.x(), q.y());
                    if (p != q) {
                        // The two ends are stored in sorted order, so an edge and the same edge
                        // walked back give one key and the second insert fails. This needs rings
                        // that meet at a vertex to carry identical coordinates for it.
                        EXPECT_TRUE(edges.insert({std::min(u, v), std::max(u, v)}).second)
                            << name << ": an edge travelled twice";
                    }
                };
                for (const cg::PathElement &e : result->elements()) {
                    if (e.type == cg::PathElementType::MoveTo) {
                        current = start = e.points[0];
                    } else if (e.type == cg::PathElementType::LineTo) {
                        edge(current, e.points[0]);
                        current = e.points[0];
                    } else if (e.type == cg::PathElementType::Close) {
                        // The closing edge is implicit in the path, so it is entered here; if the
                        // last point already equals the start, edge() skips it.
                        edge(current, start);
                    }
                }
                // With every corner on a whole number, the smallest possible ring is one lattice
                // cell of area 1; a smaller one would be a sliver.
                for (const double area : ringAreas(*result))
                    EXPECT_GE(area, 1 - 1e-9) << name;
            }
    }
}

namespace {

// The path mirrored about the vertical line x = axis: the same outline, travelled the other way.
cg::Path mirrored(const cg::Path &path, double axis) {
    // The order of elements stays as it is; the reflection alone reverses the turning, so a
    // winding of 1 becomes -1. The outline itself is unchanged only for a path symmetric about the
    // axis: circle(18, 12, 7) with axis 18 sends x = 11 to 25.
    const auto m = [axis](QPointF p) { return QPointF(2 * axis - p.x(), p.y()); };
    cg::Path out;
    for (const cg::PathElement &e : path.elements()) {
        switch (e.type) {
        case cg::PathElementType::MoveTo:
            out.moveTo(m(e.points[0]));
            break;
        case cg::PathElementType::LineTo:
            out.lineTo(m(e.points[0]));
            break;
        case cg::PathElementType::CurveTo:
            out.curveTo(m(e.points[0]), m(e.points[1]), m(e.points[2]));
            break;
        case cg::PathElementType::Close:
            out.closePath();
            break;
        }
    }
    return out;
}

cg::Path joined(cg::Path a, const cg::Path &b) {
    a.append(b);
    return a;
}

// A closed ring of `count` cubics around (cx, cy) whose radius waves `wave` units seven times around.
cg::Path wavyRing(int count, double cx, double cy, double radius, double wave) {
    const auto at = [&](double a) {
        const double r = radius + wave * std::sin(7 * a);
        return QPointF(cx + r * std::cos(a), cy + r * std::sin(a));
    };
    cg::Path p;
    p.moveTo(at(0));
    for (int i = 0; i < count; ++i) {
        // The control points lie on the wave at one and two thirds of the step, so a curve follows
        // the wave but is sure to touch it only at its ends. The last end, at(2 pi), can differ
        // from the start by rounding, and the close covers that gap.
        const double a0 = 2 * M_PI * i / count, a1 = 2 * M_PI * (i + 1) / count, third = (a1 - a0) / 3;
        p.curveTo(at(a0 + third), at(a0 + 2 * third), at(a1));
    }
    p.closePath();
    return p;
}

// The 0.1 offsets move the corners off the horizontal and vertical lines through the centre, where
// circle() has its joints, which helps the edges cross the circles without a corner touching.
cg::Path diamond(double cx, double cy, double r) {
    cg::Path p;
    p.moveTo({cx + r, cy + 0.1});
    p.lineTo({cx - 0.1, cy + r});
    p.lineTo({cx - r, cy - 0.1});
    p.lineTo({cx + 0.1, cy - r});
    p.closePath();
    return p;
}

} // namespace

// Operands whose edges only cross (no shared edges or touching vertices), in both directions of travel,
// with holes, nested rings and rings that meet nothing: every operation under both rules matches the
// raster of the operands, and the result fills the same under either rule.
TEST(KLBezierPathBoolean, OperandsThatOnlyCrossUnderEveryOperationAndRule) {
    // Winding decides how a row reads. An inner ring that is mirrored leaves 1 - 1 = 0, a hole
    // under both rules; one travelled the same way gives 2, filled under non-zero and a hole under
    // even-odd. Where one operand is apart from or inside the other there are no crossings, so
    // whole rings must be kept or dropped by where they lie.
    const struct {
        const char *name;
        cg::Path a, b;
    } cases[] = {
        {"circles travelled opposite ways", circle(10, 10, 8), mirrored(circle(18, 12, 7), 18)},
        {"ring with a hole across a circle", joined(circle(0, 0, 10), mirrored(circle(0, 0, 5), 0)),
         circle(9, 1, 6)},
        {"nested rings travelled the same way", joined(circle(0, 0, 10), circle(0, 0, 5)), diamond(8, 1, 7)},
        {"apart", circle(0, 0, 5), circle(20, 1, 4)},
        {"one inside the other", circle(0, 0, 10), diamond(1, 0.5, 4)},
        {"wavy rings crossing many times", wavyRing(40, 0, 0, 12, 2), wavyRing(37, 3, 1, 12, 2.5)},
        {"a clip of two rings, one crossing", circle(0, 0, 8), joined(circle(9, 2, 4), circle(-20, 0, 3))},
        {"a clip crossing both rings of the subject", joined(circle(0, 0, 6), circle(20, 0, 6)),
         diamond(10, 0.3, 12)},
    };
    for (const auto &c : cases) {
        const auto a = KLBezierPath::KLBezierPathWithPath(c.a), b = KLBezierPath::KLBezierPathWithPath(c.b);
        for (const auto op : {KLPathOperation::Union, KLPathOperation::Intersection,
                              KLPathOperation::Difference, KLPathOperation::SymmetricDifference})
            for (const auto rule : {cg::FillRule::EvenOdd, cg::FillRule::NonZero}) {
                const std::string name = std::string(c.name) + " op " + std::to_string(int(op)) + " rule " +
                                         std::to_string(int(rule));
                expectMatchesOracle(*a, *b, op, rule, *run(*a, *b, op, rule), name);
            }
    }
}

// The operation keeps its working buffers from one call to the next on each thread: a large operation,
// a small one and one taking the engine's road in between, on several threads at once, each give what
// they give alone.
TEST(KLBezierPathBoolean, OperationsInARowAndOnSeveralThreadsGiveTheSameResults) {
    // The first operation has 790 curves, the second a handful of edges, and the third shares the
    // edge x = 10, which sends it to the polygon engine. Data left in the kept buffers by one
    // would show in the result of the next.
    const struct {
        cg::Path a, b;
        KLPathOperation op;
        cg::FillRule rule;
    } work[] = {
        {wavyRing(400, 0, 0, 100, 8), wavyRing(390, 40, 10, 100, 10), KLPathOperation::Union,
         cg::FillRule::NonZero},
        {circle(0, 0, 2), diamond(1, 0.2, 2), KLPathOperation::Difference, cg::FillRule::EvenOdd},
        {rectangle(0, 0, 10, 10), rectangle(10, 0, 10, 10), KLPathOperation::Union, cg::FillRule::NonZero},
        {joined(circle(0, 0, 10), circle(0, 0, 5)), circle(9, 1, 6), KLPathOperation::Intersection,
         cg::FillRule::EvenOdd},
    };
    std::vector<cg::Path> alone;
    for (const auto &w : work) {
        const auto r = KLPathBooleanOperation(w.a, w.b, w.op, w.rule);
        ASSERT_TRUE(r);
        alone.push_back(*r);
    }
    // Each round starts one operation later, which also changes the order where rounds meet: round
    // 0 ends with operation 3 and round 1 begins with 1. Over five rounds an operation therefore
    // does not always follow the same one.
    const auto runAll = [&](int rounds, std::vector<int> &mismatches) {
        for (int round = 0; round < rounds; ++round)
            for (size_t k = 0; k < std::size(work); ++k) {
                const size_t i = (k + size_t(round)) % std::size(work);
                const auto r = KLPathBooleanOperation(work[i].a, work[i].b, work[i].op, work[i].rule);
                if (!r || !(*r == alone[i])) ++mismatches[i];
            }
    };
    std::vector<std::vector<int>> mismatches(4, std::vector<int>(std::size(work), 0));
    std::vector<std::thread> threads;
    // Each thread writes to a counter vector of its own, reached through a pointer copied into the
    // lambda. The outer vector keeps its size of four while they run, so the pointers stay valid,
    // and the counts are read only after every thread is joined.
    for (auto &m : mismatches)
        threads.emplace_back([&, mm = &m] { runAll(5, *mm); });
    for (std::thread &t : threads)
        t.join();
    for (const auto &m : mismatches)
        for (size_t i = 0; i < m.size(); ++i)
            EXPECT_EQ(m[i], 0) << "operation " << i;
}

// Random pairs of simple curved rings (most of them only cross, so they are combined without the
// engine), some with a hole or a second ring, travelled either way: every operation under both rules
// matches the raster of the operands.
TEST(KLBezierPathBoolean, RandomCurvedRingsUnderEveryOperationAndRule) {
    std::mt19937 rng(48);
    std::uniform_real_distribution<double> unit(0, 1);
    // Makes a ring of 3 to 32 curves whose wave is at most 15 % of its radius, so the radius stays
    // positive and the ring goes round its centre once. Mirroring about cx keeps the centre in
    // place and reverses the travel.
    const auto ring = [&](double cx, double cy, double radius) {
        const int count = 3 + int(rng() % 30);
        cg::Path p = wavyRing(count, cx, cy, radius, radius * 0.15 * unit(rng));
        return rng() % 2 ? mirrored(p, cx) : p;
    };
    for (int round = 0; round < 16; ++round) {
        cg::Path a = ring(10 + 6 * unit(rng), 10 + 6 * unit(rng), 5 + 4 * unit(rng));
        cg::Path b = ring(10 + 6 * unit(rng), 10 + 6 * unit(rng), 4 + 4 * unit(rng));
        if (round % 4 == 1) a = joined(a, ring(13, 13, 1.5)); // a second ring inside (a hole under even-odd)
        // This ring stays left of -8 + 3 · 1.15 = -4.55, while the main rings stay right of 10 - 9
        // · 1.15 = -0.35, so it meets nothing.
        if (round % 4 == 3) b = joined(b, ring(-8, 0, 3));    // and one apart
        const auto pa = KLBezierPath::KLBezierPathWithPath(a), pb = KLBezierPath::KLBezierPathWithPath(b);
        for (const auto op : {KLPathOperation::Union, KLPathOperation::Intersection,
                              KLPathOperation::Difference, KLPathOperation::SymmetricDifference})
            for (const auto rule : {cg::FillRule::EvenOdd, cg::FillRule::NonZero})
                expectMatchesOracle(*pa, *pb, op, rule, *run(*pa, *pb, op, rule),
                                    "round " + std::to_string(round) + " op " + std::to_string(int(op)) +
                                        " rule " + std::to_string(int(rule)));
    }
}
