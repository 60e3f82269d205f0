// The shape processors over one closed bezier shape of 10 000 cubic segments plus 1 000 rectangles:
// each processor runs once as a chain of one runs it — over shared handles on the graphics, copying
// each graphic it writes to (the copies are part of the work) — side by side with lib2geom doing the
// same work on the same geometry: copying the path vector and applying the same affine map
// (translate, rotate, scale, flip), and copying and sorting by bounds (arrange by size, the
// distributions; lib2geom's path vector copy shares its curves, as the working set shares the
// graphics). Reverse order is measured alone. The "_Step" pairs time the step alone on a working set
// of the run's own copies made before the clock runs, and lib2geom's step alone on its own copy made
// likewise. The distributions also move the shapes, which the sorting pairs leave out:
// "_lib2geomWithMoves" adds those moves to lib2geom's side.

#include "BenchMain.h"
#include "ci/CIVector.h"
#include "graphics/GVBezierShape.h"
#include "graphics/GVBoxedShape.h"
#include "graphics/GVShapeDistributeProcessor.h"
#include "graphics/GVShapeGeometryProcessors.h"

#include <2geom/2geom.h>
#include <2geom/path.h>
#include <2geom/pathvector.h>
#include <QGuiApplication>
#include <QPainterPath>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kAnchors = 10000, kRectangles = 1000;

// The anchors on a wavy circle of radius 1 500 around (2 000, 1 500), each joined by a cubic.
QPointF anchor(int i) {
    const double t = 2 * M_PI * i / kAnchors;
    const double r = 1500 + 40 * std::sin(t * 37);
    return QPointF(2000 + r * std::cos(t), 1500 + r * std::sin(t));
}

QPointF control(QPointF a, QPointF b, double along, double out) {
    const QPointF d = b - a;
    return a + along * d + out * QPointF(-d.y(), d.x());
}

struct Input {
    std::vector<GVGraphicPtr> graphics;
    Geom::PathVector path;
    std::vector<Geom::Rect> rectangles;
    Input() {
        QPainterPath outline;
        Geom::Path geomPath(Geom::Point(anchor(0).x(), anchor(0).y()));
        outline.moveTo(anchor(0));
        for (int i = 0; i < kAnchors; ++i) {
            const QPointF a = anchor(i), b = anchor((i + 1) % kAnchors);
            const QPointF c1 = control(a, b, 0.3, 0.2), c2 = control(a, b, 0.7, -0.2);
            outline.cubicTo(c1, c2, b);
            geomPath.appendNew<Geom::CubicBezier>(Geom::Point(c1.x(), c1.y()), Geom::Point(c2.x(), c2.y()),
                                                  Geom::Point(b.x(), b.y()));
        }
        outline.closeSubpath();
        geomPath.close();
        path.push_back(geomPath);
        auto bezier = std::make_shared<GVBezierShape>();
        bezier->setBezierPath(cg::Path::fromQPainterPath(outline));
        graphics.push_back(bezier);
        std::mt19937 random(76);
        std::uniform_real_distribution<double> x(0, 3900), y(0, 2900), side(5, 100);
        for (int i = 0; i < kRectangles; ++i) {
            const QRectF box(x(random), y(random), side(random), side(random));
            auto rectangle = std::make_shared<GVRectangle>();
            rectangle->setBounds(box);
            graphics.push_back(rectangle);
            rectangles.emplace_back(Geom::Point(box.left(), box.top()),
                                    Geom::Point(box.right(), box.bottom()));
        }
        list = std::make_shared<const std::vector<GVGraphicPtr>>(graphics);
    }
    // The list of the graphics that stays as it is, as a shape layer keeps it for its runs.
    std::shared_ptr<const std::vector<GVGraphicPtr>> list;
    // The working set of a chain's run: shared entries on the graphics.
    GVShapeWorkingSet shared() const { return GVShapeWorkingSet::sharing(list); }
    std::vector<GVGraphicPtr> copies() const {
        std::vector<GVGraphicPtr> made;
        made.reserve(graphics.size());
        for (const GVGraphicPtr &graphic : graphics)
            made.push_back(graphic->copy());
        return made;
    }
};

const Input &input() {
    static const Input made;
    return made;
}

void runProcessor(benchmark::State &state, GVShapeProcessor &processor) {
    const Input &in = input();
    for (auto _ : state) {
        auto out = processor.processShapes(in.shared(), GVShapeProcessContext{});
        benchmark::DoNotOptimize(out.size());
    }
}

// The step alone: the working set is the run's own copies, made, and the step's last answer dropped,
// while the clock stands. Every step measurement stops the clock once per run, so that both sides
// carry the same cost of stopping and starting it.
void runProcessorStep(benchmark::State &state, GVShapeProcessor &processor) {
    const Input &in = input();
    GVShapeWorkingSet out;
    for (auto _ : state) {
        state.PauseTiming();
        out = GVShapeWorkingSet();
        GVShapeWorkingSet shapes = in.copies();
        state.ResumeTiming();
        out = processor.processShapes(std::move(shapes), GVShapeProcessContext{});
        benchmark::DoNotOptimize(out.size());
    }
}

// lib2geom's step alone: the path vector and rectangles mapped in place, copied (the curves made
// its own), and the last ones dropped, while the clock stands.
void runAffineStep(benchmark::State &state, const Geom::Affine &map) {
    const Input &in = input();
    Geom::PathVector path;
    std::vector<Geom::Rect> rectangles;
    for (auto _ : state) {
        state.PauseTiming();
        path = in.path;
        path *= Geom::identity(); // the copy's curves its own, so the map below writes in place
        rectangles = in.rectangles;
        state.ResumeTiming();
        path *= map;
        for (Geom::Rect &r : rectangles)
            r *= map;
        benchmark::DoNotOptimize(path.size());
        benchmark::DoNotOptimize(rectangles.data());
    }
}

// lib2geom's step alone: the bounds measured and sorted, on rectangles copied (and the last ones
// dropped) while the clock stands.
template <class Key> void runSortStep(benchmark::State &state, Key key) {
    const Input &in = input();
    std::vector<Geom::Rect> boxes;
    for (auto _ : state) {
        state.PauseTiming();
        boxes = std::vector<Geom::Rect>();
        boxes.reserve(in.rectangles.size() + 1);
        boxes = in.rectangles;
        state.ResumeTiming();
        boxes.push_back(*in.path.boundsFast());
        std::stable_sort(boxes.begin(), boxes.end(),
                         [&](const Geom::Rect &a, const Geom::Rect &b) { return key(a) < key(b); });
        benchmark::DoNotOptimize(boxes.data());
    }
}

// lib2geom: the path vector copied and mapped, the rectangles copied and mapped.
void runAffine(benchmark::State &state, const Geom::Affine &map) {
    const Input &in = input();
    for (auto _ : state) {
        Geom::PathVector path = in.path;
        path *= map;
        std::vector<Geom::Rect> rectangles = in.rectangles;
        for (Geom::Rect &r : rectangles)
            r *= map;
        benchmark::DoNotOptimize(path.size());
        benchmark::DoNotOptimize(rectangles.data());
    }
}

// lib2geom: the bounds of everything copied and sorted by a key.
template <class Key> void runSort(benchmark::State &state, Key key) {
    const Input &in = input();
    for (auto _ : state) {
        std::vector<Geom::Rect> boxes = in.rectangles;
        boxes.push_back(*in.path.boundsFast());
        Geom::PathVector path = in.path;
        std::stable_sort(boxes.begin(), boxes.end(),
                         [&](const Geom::Rect &a, const Geom::Rect &b) { return key(a) < key(b); });
        benchmark::DoNotOptimize(boxes.data());
        benchmark::DoNotOptimize(path.size());
    }
}

// lib2geom doing what a gap distribution does besides copying and sorting: the bounds copied and
// sorted by centre along the axis, then every shape but the last moved to close the gaps evenly
// (the path by a translation of its own copy, the rectangles in place).
void runDistributeWithMoves(benchmark::State &state, Geom::Dim2 axis) {
    const Input &in = input();
    for (auto _ : state) {
        Geom::PathVector path = in.path;
        std::vector<Geom::Rect> boxes = in.rectangles;
        boxes.push_back(*in.path.boundsFast());
        std::vector<size_t> order(boxes.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return boxes[a].midpoint()[axis] < boxes[b].midpoint()[axis];
        });
        const double start = boxes[order.front()][axis].min(), end = boxes[order.back()][axis].max();
        double total = 0;
        for (const Geom::Rect &box : boxes)
            total += box[axis].extent();
        const double gap = (end - start - total) / double(boxes.size() - 1);
        double position = start;
        for (size_t j = 0; j + 1 < order.size(); ++j) {
            Geom::Rect &box = boxes[order[j]];
            const double delta = position - box[axis].min();
            const Geom::Translate move =
                axis == Geom::X ? Geom::Translate(delta, 0) : Geom::Translate(0, delta);
            if (order[j] + 1 == boxes.size()) path *= move;
            box *= move;
            position += gap + box[axis].extent();
        }
        benchmark::DoNotOptimize(boxes.data());
        benchmark::DoNotOptimize(path.size());
    }
}

const Geom::Point centre(2000, 1500);

void setUpTranslate(GVShapeTranslateProcessor &p) {
    p.setValueForKey(QVariant::fromValue(ci::CIVector::vectorWithX(10, 5)), QStringLiteral("inputOffset"));
}
void setUpRotate(GVShapeAttributeProcessor &p) {
    p.setValueForKey(30.0, QStringLiteral("inputRotateAngle"));
    p.setValueForKey(false, QStringLiteral("inputCumulative"));
}
void setUpScale(GVShapeScaleProcessor &p) {
    p.setValueForKey(1.5, QStringLiteral("inputScaleAmount"));
}
void setUpFlip(GVShapeFlipProcessor &p) {
    p.setValueForKey(false, QStringLiteral("inputFlipVertical"));
    p.setValueForKey(true, QStringLiteral("inputFlipHorizontal"));
    p.setValueForKey(1, QStringLiteral("inputFlipAxis"));
}
void setUpArrange(GVShapeOrderProcessor &p) {
    p.setValueForKey(true, QStringLiteral("inputBigFirst"));
}
template <class P> void setUpNothing(P &) {}

const Geom::Affine rotateMap =
    Geom::Translate(-centre) * Geom::Rotate::from_degrees(30) * Geom::Translate(centre);
const Geom::Affine scaleMap = Geom::Translate(-centre) * Geom::Scale(1.5) * Geom::Translate(centre);
const Geom::Affine flipMap = Geom::Translate(-centre) * Geom::Scale(-1, 1) * Geom::Translate(centre);
const auto sizeKey = [](const Geom::Rect &r) { return -(r.width() + r.height()); };
const auto xKey = [](const Geom::Rect &r) { return r.midpoint().x(); };
const auto yKey = [](const Geom::Rect &r) { return r.midpoint().y(); };

// Each processor with a copy and a step measurement, and lib2geom's two counterparts.
#define PROCESSOR(name, Class, setUp)                                                                        \
    void BM_##name(benchmark::State &state) {                                                                \
        Class p;                                                                                             \
        setUp(p);                                                                                            \
        runProcessor(state, p);                                                                              \
    }                                                                                                        \
    void BM_##name##_Step(benchmark::State &state) {                                                         \
        Class p;                                                                                             \
        setUp(p);                                                                                            \
        runProcessorStep(state, p);                                                                          \
    }
#define AFFINE(name, map)                                                                                    \
    void BM_##name##_lib2geom(benchmark::State &state) {                                                     \
        runAffine(state, map);                                                                               \
    }                                                                                                        \
    void BM_##name##_Step_lib2geom(benchmark::State &state) {                                                \
        runAffineStep(state, map);                                                                           \
    }
#define SORT(name, key)                                                                                      \
    void BM_##name##_lib2geom(benchmark::State &state) {                                                     \
        runSort(state, key);                                                                                 \
    }                                                                                                        \
    void BM_##name##_Step_lib2geom(benchmark::State &state) {                                                \
        runSortStep(state, key);                                                                             \
    }

PROCESSOR(Translate, GVShapeTranslateProcessor, setUpTranslate)
AFFINE(Translate, Geom::Translate(10, 5))
PROCESSOR(Rotate, GVShapeAttributeProcessor, setUpRotate)
AFFINE(Rotate, rotateMap)
PROCESSOR(Scale, GVShapeScaleProcessor, setUpScale)
AFFINE(Scale, scaleMap)
PROCESSOR(Flip, GVShapeFlipProcessor, setUpFlip)
AFFINE(Flip, flipMap)
PROCESSOR(ArrangeBySize, GVShapeOrderProcessor, setUpArrange)
SORT(ArrangeBySize, sizeKey)
PROCESSOR(HorizontalDistribute, GVShapeHorizontileDistributeProcessor, setUpNothing)
SORT(HorizontalDistribute, xKey)
PROCESSOR(VerticalDistribute, GVShapeVerticalDistributeProcessor, setUpNothing)
SORT(VerticalDistribute, yKey)
PROCESSOR(ReverseOrder, GVShapeOrderFlipProcessor, setUpNothing)
void BM_HorizontalDistribute_lib2geomWithMoves(benchmark::State &state) {
    runDistributeWithMoves(state, Geom::X);
}
void BM_VerticalDistribute_lib2geomWithMoves(benchmark::State &state) {
    runDistributeWithMoves(state, Geom::Y);
}

#define PAIR(name)                                                                                           \
    BENCHMARK(BM_##name)->Unit(benchmark::kMillisecond)->UseRealTime();                                      \
    BENCHMARK(BM_##name##_lib2geom)->Unit(benchmark::kMillisecond)->UseRealTime();                           \
    BENCHMARK(BM_##name##_Step)->Unit(benchmark::kMillisecond)->UseRealTime();                               \
    BENCHMARK(BM_##name##_Step_lib2geom)->Unit(benchmark::kMillisecond)->UseRealTime();
PAIR(Translate)
PAIR(Rotate)
PAIR(Scale)
PAIR(Flip)
PAIR(ArrangeBySize)
PAIR(HorizontalDistribute)
PAIR(VerticalDistribute)
BENCHMARK(BM_HorizontalDistribute_lib2geomWithMoves)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VerticalDistribute_lib2geomWithMoves)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReverseOrder)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReverseOrder_Step)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    return benchRunWithPrivateHome<QGuiApplication>(argc, argv);
}
