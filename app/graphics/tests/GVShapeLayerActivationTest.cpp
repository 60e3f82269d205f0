// A shape layer's processor style graphic follows the layer's activation: registered with the
// palette while the layer is the active one, and only when the layer has one.

#include "ShapePaletteTestSupport.h"
#include "graphics/GVProcessorPrototypeShape.h"
#include "graphics/GVShapeProcessorRegistry.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Keeps the graphics registered with it, as the tool palette does.
class RecordingPalette : public FakePalette {
public:
    void registerShapeChangeGraphic(const GVGraphicPtr &graphic) override { listening.push_back(graphic); }
    void unregisterShapeChangeGraphic(const GVGraphicPtr &graphic) override {
        std::erase(listening, graphic);
    }
    size_t countOf(const GVGraphicPtr &graphic) const {
        return size_t(std::count(listening.begin(), listening.end(), graphic));
    }
};

struct ActivationFixture {
    std::shared_ptr<FakeDocument> document = FakeDocument::make(QSizeF(200, 150));
    std::shared_ptr<GVShapeLayer> layer;
    RecordingPalette palette;
    ActivationFixture() {
        registerGraphicClassesOnce();
        GVRegisterShapeLayer();
        GVRegisterShapeProcessors();
        layer = GVShapeLayer::layerWithSize(QSizeF(200, 150), document);
        document->base->addLayer(layer);
        layer->setGraphicsIgnoringUndo({rectangleAt(QRectF(10, 10, 20, 20), cg::Color::rgb(1, 0, 0))});
        GVShapePaletteInterface::installProvider([this](const GVDocumentInterface *) { return &palette; });
    }
    ~ActivationFixture() {
        GVShapePaletteInterface::installProvider(nullptr);
        document->close();
    }
};

} // namespace

TEST(GVShapeLayerActivation, APrototypeTakesThePalettesStyleWhileItsLayerIsActiveAndNotOtherwise) {
    ActivationFixture f;
    // Without a prototype nothing is registered.
    f.layer->activate();
    EXPECT_TRUE(f.layer->active());
    EXPECT_TRUE(f.palette.listening.empty());
    f.layer->unactivate();

    auto prototype = std::make_shared<GVProcessorPrototypeShape>();
    f.layer->setProcessPrototypeGraphic(prototype);
    EXPECT_EQ(f.palette.countOf(prototype), 0u) << "an inactive layer registers nothing";
    f.layer->activate();
    EXPECT_EQ(f.palette.countOf(prototype), 1u);
    f.layer->unactivate();
    EXPECT_FALSE(f.layer->active());
    EXPECT_EQ(f.palette.countOf(prototype), 0u);
    // The document unactivates every layer before it activates the chosen one.
    f.layer->unactivate();
    f.layer->activate();
    EXPECT_EQ(f.palette.countOf(prototype), 1u);
}

TEST(GVShapeLayerActivation, APrototypeMadeByProcessingRegistersOnlyOnTheActiveLayer) {
    for (const bool active : {false, true}) {
        ActivationFixture f;
        if (active) f.layer->activate();
        f.layer->callProcessFilter(QStringLiteral("GVShapeTranslateProcessor"));
        (void)f.layer->takeProcessSnapshot();
        const auto prototype = f.layer->processPrototypeGraphic();
        ASSERT_TRUE(prototype) << active;
        EXPECT_EQ(f.palette.countOf(prototype), active ? 1u : 0u) << active;
    }
}
