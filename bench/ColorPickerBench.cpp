// One drag step of the colour picker at its large size (hue view 380 points, square 190) on a
// backing scale of 2, everything on the CPU: in the square, the pick and the frame of the square
// view (marker and frame only: the square's colours stay); on the ring, the pick, the square's new
// hue (its generator renders again) and the frames of both views.

#include "BenchMain.h"
#include "color/GVColorPickerView.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>

namespace {

struct Views {
    GVColorPickerView ring, square;
    Views() {
        for (GVColorPickerView *v : {&ring, &square}) {
            v->setControllerSize(2);
            v->setBackingScale(2);
        }
        ring.resize(380, 380);
        square.resize(190, 190);
        ring.setPickrMode(GVColorPickerView::HueRing);
        square.setPickrMode(GVColorPickerView::SaturationBrightnessBox);
        ring.selectHueFromColor(cg::Color::rgb(1, 0, 0));
        square.selectHueFromColor(cg::Color::rgb(1, 0, 0));
        ring.setupGLMTKView();
        square.setupGLMTKView();
        ring.drawFrame();
        square.drawFrame();
    }
};

void BM_DragStepInTheSquare(benchmark::State &state) {
    Views views;
    int i = 0;
    for (auto _ : state) {
        const double t = (i++ % 100) / 100.0;
        views.square.pickAtPoint(QPointF(20 + 150 * t, 170 - 150 * t), false);
        views.square.drawFrame();
    }
}

void BM_DragStepOnTheRing(benchmark::State &state) {
    Views views;
    int i = 0;
    for (auto _ : state) {
        const double a = (i++ % 360) * M_PI / 180;
        views.ring.pickAtPoint(QPointF(190 + 170 * std::cos(a), 190 - 170 * std::sin(a)), false);
        views.square.selectHueFromColor(views.ring.currentColor());
        views.ring.drawFrame();
        views.square.drawFrame();
    }
}

BENCHMARK(BM_DragStepInTheSquare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragStepOnTheRing)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    return benchRunWithPrivateHome<QApplication>(argc, argv);
}
