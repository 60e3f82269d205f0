// The shape processors over one closed bezier shape of 10 000 cubic segments plus 1 000 rectangles:
// each processor runs once over fresh copies of the graphics (the copies are part of the work, as in
// the chain), side by side with lib2geom doing the same work on the same geometry: copying the path
// vector and applying the same affine map (translate, rotate, scale, flip), and copying and sorting by
// bounds (arrange by size, the distributions). Reverse order is measured alone.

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
    }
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
        auto out = processor.processShapes(in.copies(), GVShapeProcessContext{});
        benchmark::DoNotOptimize(out.data());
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

const Geom::Point centre(2000, 1500);

void BM_Translate(benchmark::State &state) {
    GVShapeTranslateProcessor p;
    p.setValueForKey(QVariant::fromValue(ci::CIVector::vectorWithX(10, 5)), QStringLiteral("inputOffset"));
    runProcessor(state, p);
}
void BM_Translate_lib2geom(benchmark::State &state) {
    runAffine(state, Geom::Translate(10, 5));
}
void BM_Rotate(benchmark::State &state) {
    GVShapeAttributeProcessor p;
    p.setValueForKey(30.0, QStringLiteral("inputRotateAngle"));
    p.setValueForKey(false, QStringLiteral("inputCumulative"));
    runProcessor(state, p);
}
void BM_Rotate_lib2geom(benchmark::State &state) {
    runAffine(state, Geom::Translate(-centre) * Geom::Rotate::from_degrees(30) * Geom::Translate(centre));
}
void BM_Scale(benchmark::State &state) {
    GVShapeScaleProcessor p;
    p.setValueForKey(1.5, QStringLiteral("inputScaleAmount"));
    runProcessor(state, p);
}
void BM_Scale_lib2geom(benchmark::State &state) {
    runAffine(state, Geom::Translate(-centre) * Geom::Scale(1.5) * Geom::Translate(centre));
}
void BM_Flip(benchmark::State &state) {
    GVShapeFlipProcessor p;
    p.setValueForKey(false, QStringLiteral("inputFlipVertical"));
    p.setValueForKey(true, QStringLiteral("inputFlipHorizontal"));
    p.setValueForKey(1, QStringLiteral("inputFlipAxis"));
    runProcessor(state, p);
}
void BM_Flip_lib2geom(benchmark::State &state) {
    runAffine(state, Geom::Translate(-centre) * Geom::Scale(-1, 1) * Geom::Translate(centre));
}
void BM_ArrangeBySize(benchmark::State &state) {
    GVShapeOrderProcessor p;
    p.setValueForKey(true, QStringLiteral("inputBigFirst"));
    runProcessor(state, p);
}
void BM_ArrangeBySize_lib2geom(benchmark::State &state) {
    runSort(state, [](const Geom::Rect &r) { return -(r.width() + r.height()); });
}
void BM_HorizontalDistribute(benchmark::State &state) {
    GVShapeHorizontileDistributeProcessor p;
    runProcessor(state, p);
}
void BM_HorizontalDistribute_lib2geom(benchmark::State &state) {
    runSort(state, [](const Geom::Rect &r) { return r.midpoint().x(); });
}
void BM_VerticalDistribute(benchmark::State &state) {
    GVShapeVerticalDistributeProcessor p;
    runProcessor(state, p);
}
void BM_VerticalDistribute_lib2geom(benchmark::State &state) {
    runSort(state, [](const Geom::Rect &r) { return r.midpoint().y(); });
}
void BM_ReverseOrder(benchmark::State &state) {
    GVShapeOrderFlipProcessor p;
    runProcessor(state, p);
}

#define PAIR(name)                                                                                           \
    BENCHMARK(BM_##name)->Unit(benchmark::kMillisecond)->UseRealTime();                                      \
    BENCHMARK(BM_##name##_lib2geom)->Unit(benchmark::kMillisecond)->UseRealTime();
PAIR(Translate)
PAIR(Rotate)
PAIR(Scale)
PAIR(Flip)
PAIR(ArrangeBySize)
PAIR(HorizontalDistribute)
PAIR(VerticalDistribute)
BENCHMARK(BM_ReverseOrder)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    return benchRunWithPrivateHome<QGuiApplication>(argc, argv);
}
