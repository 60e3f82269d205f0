// One character typed into a text being edited on the canvas, on the offscreen platform: a box text
// of 2 000 characters 400 px wide, a circle text of 200 characters and a path text of 200 characters
// along a wave, all in DejaVu Sans 24. Each step is what a key press costs: the editor changes the
// text (the box grows to it, the curve texts' carets move on), the text is laid out again, the glyph
// outlines of the curve texts are built again, and the graphic's area and the editing overlay (caret,
// selection, ring) are drawn again. The character is taken away again outside the timing, so every
// step types into the same text.

#include "BenchLayerDocument.h"
#include "BenchMain.h"
#include "cg/BitmapContext.h"
#include "graphics/GVBezierShape.h"
#include "graphics/GVShapeLayer.h"
#include "layers/GVLayerCanvasServices.h"
#include "ns/FontManager.h"
#include "text/GVBezierText.h"
#include "text/GVCircleText.h"
#include "text/GVTextArea.h"
#include "text/GVTextView.h"

#include <QApplication>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

ns::Font benchFont() {
    static const ns::Font font = [] {
        ns::FontManager::sharedFontManager().registerFontFile(ORVIA_TEST_FONTS_DIR "/DejaVuSans.ttf");
        return ns::Font::fontWithName("DejaVuSans", 24);
    }();
    return font;
}

QString characters(int count) {
    static const char *words[] = {"the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog"};
    QString text;
    for (int i = 0; text.size() < count; ++i) {
        text += QString::fromLatin1(words[i % 8]);
        text += QLatin1Char(' ');
    }
    return text.left(count);
}

// A canvas widget at zoom 1 that keeps the overlay drawer the text installs while it is edited.
class BenchCanvas : public QWidget, public GVLayerCanvasServices {
public:
    BenchCanvas() { resize(1200, 900); }
    void showNotificationWithString(const QString &, int) override {}
    std::shared_ptr<void> addSurfaceOrnamentWithDrawer(OrnamentDrawer drawer) override {
        this->drawer = std::move(drawer);
        token = std::make_shared<int>(1);
        return token;
    }
    void removeSurfaceOrnamentWithToken(const std::shared_ptr<void> &t) override {
        if (t == token) drawer = {}, token.reset();
    }
    OrnamentDrawer drawer;
    std::shared_ptr<void> token;
};

cg::BitmapContextRef contextFor(const QRectF &area) {
    const QRect r = area.toAlignedRect();
    auto c = cg::BitmapContext::create(nullptr, size_t(std::max(1, r.width())),
                                       size_t(std::max(1, r.height())), 8, 0, cg::ColorSpace::sRGB(),
                                       cg::AlphaInfo::PremultipliedLast | cg::kBitmapByteOrder32Big);
    c->translateCTM(-r.x(), -r.y());
    return c;
}

struct Editing {
    std::shared_ptr<BenchLayerDocument> document = std::make_shared<BenchLayerDocument>(QSizeF(1200, 900));
    std::shared_ptr<GVShapeLayer> layer;
    std::shared_ptr<GVTextArea> text;
    BenchCanvas canvas;

    Editing(std::shared_ptr<GVTextArea> made, int count) : text(std::move(made)) {
        document->base = GVGroupLayer::layerWithSize(QSizeF(1200, 900), document);
        layer = GVShapeLayer::layerWithSize(QSizeF(1200, 900), document);
        document->base->addLayer(layer);
        text->setDocument(document);
        text->setContents(ns::AttributedString(characters(count),
                                               {{ns::FontAttributeName, QVariant::fromValue(benchFont())},
                                                {ns::ForegroundColorAttributeName, QColor(Qt::black)}}));
        layer->addInGraphics(text);
        text->beginEditing(&canvas);
        text->editor()->setSelectedRange(ns::makeRange(count / 2, 0));
    }
    ~Editing() {
        text->endEditingInView(&canvas);
        document->close();
    }
    // What one key press costs once the text has changed: layout, outlines, the graphic and overlay.
    void redraw() {
        const QRectF area = text->drawingBounds();
        auto graphic = contextFor(area);
        text->drawInCanvas(*graphic);
        benchmark::DoNotOptimize(graphic->constData());
        if (auto *circle = dynamic_cast<GVCircleText *>(text.get()))
            benchmark::DoNotOptimize(circle->glyphsAsPaths());
        auto overlay = contextFor(area);
        if (canvas.drawer) canvas.drawer(*overlay);
        benchmark::DoNotOptimize(overlay->constData());
    }
    void typeOne(benchmark::State &state) {
        text->editor()->insertText(QStringLiteral("x"));
        redraw();
        state.PauseTiming();
        text->editor()->deleteBackward();
        text->editor()->breakUndoCoalescing();
        document->undoManager()->removeAllActions();
        state.ResumeTiming();
    }
};

void BM_TypeOneCharacterInA2000CharacterBoxText(benchmark::State &state) {
    auto box = std::make_shared<GVTextArea>();
    box->setBounds(QRectF(100, 100, 400, 600));
    Editing editing(box, 2000);
    for (auto _ : state)
        editing.typeOne(state);
}
BENCHMARK(BM_TypeOneCharacterInA2000CharacterBoxText)->Unit(benchmark::kMillisecond);

void BM_TypeOneCharacterInA200CharacterCircleText(benchmark::State &state) {
    auto circle = std::make_shared<GVCircleText>();
    circle->setLocation(QPointF(600, 450));
    circle->setRadius(400);
    Editing editing(circle, 200);
    for (auto _ : state)
        editing.typeOne(state);
}
BENCHMARK(BM_TypeOneCharacterInA200CharacterCircleText)->Unit(benchmark::kMillisecond);

void BM_TypeOneCharacterInA200CharacterPathText(benchmark::State &state) {
    auto path = std::make_shared<GVBezierText>();
    auto shape = std::make_shared<GVBezierShape>();
    cg::Path wave;
    wave.moveTo(QPointF(50, 450));
    for (int i = 0; i < 4; ++i)
        wave.curveTo(QPointF(150 + 275 * i, 650), QPointF(250 + 275 * i, 250), QPointF(325 + 275 * i, 450));
    shape->setBezierPath(wave);
    path->setPathShape(shape);
    Editing editing(path, 200);
    for (auto _ : state)
        editing.typeOne(state);
}
BENCHMARK(BM_TypeOneCharacterInA200CharacterPathText)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    return benchRunWithPrivateHome<QApplication>(argc, argv, [] {
        GVRegisterGraphicClasses();
        GVRegisterShapeLayer();
        GVTextRegister();
    });
}
