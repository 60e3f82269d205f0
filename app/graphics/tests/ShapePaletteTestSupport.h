#pragma once

// A tool palette for the shape layer tests (the placeholder style, the selected tool, the active
// colours) and a mouse fixture whose document has it, with a fill-only style.

#include "ShapeMouseTestSupport.h"
#include "graphics/GVBezierShape.h"
#include "graphics/GVMockGraphic.h"
#include "graphics/GVShapePaletteInterface.h"

// The palette part the layer reads: the placeholder whose style new graphics take, the active colour.
class FakePalette : public GVShapePaletteInterface {
public:
    qint64 selectedToolTag() const override { return tool; }
    void setSelectedToolTag(qint64 tag) override { tool = tag; }
    QString currentGraphicClass() const override { return {}; }
    const std::shared_ptr<GVMockGraphic> &placeholderGraphic() const override { return placeholder; }
    const std::vector<GVGraphicPtr> &listeningGraphics() const override { return listening; }
    GVGraphicPtr selectedGraphic() const override { return selected; }
    void setSelectedGraphic(const GVGraphicPtr &graphic) override { selected = graphic; }
    void registerShapeChangeGraphic(const GVGraphicPtr &) override {}
    void unregisterShapeChangeGraphic(const GVGraphicPtr &) override {}
    void updateShapeSelectionInfo() override {}
    void updateShapeSelectionBounds() override {}
    void toggleShapeProcessorPalette() override { ++processorPaletteToggles; }
    cg::Color fillColor() const override { return cg::Color::rgb(0, 0, 0); }
    cg::Color strokeColor() const override { return cg::Color::rgb(0, 0, 0); }
    void setFillColor(const cg::Color &, bool) override {}
    void setStrokeColor(const cg::Color &, bool) override {}
    void setActiveColor(const cg::Color &color) override { activeColors.push_back(color); }
    std::shared_ptr<GVGradientConfig> gradientPaletteConfiguration() const override { return nullptr; }
    std::shared_ptr<GVLayer> addShapeLayer() override { return nullptr; }
    void rasterizeShapeLayer() override {}

    std::shared_ptr<GVMockGraphic> placeholder = std::make_shared<GVMockGraphic>();
    std::vector<GVGraphicPtr> listening;
    GVGraphicPtr selected;
    std::vector<cg::Color> activeColors;
    qint64 tool = 0;
    int processorPaletteToggles = 0;
};

// A mouse fixture whose document has a palette with a fill-only style.
struct ToolFixture : MouseFixture {
    FakePalette palette;
    ToolFixture() {
        palette.placeholder->setDrawsFill(true);
        palette.placeholder->setFillColor(cg::Color::rgb(0.2, 0.4, 0.8));
        palette.placeholder->setDrawsStroke(false);
        palette.placeholder->setStrokeWidth(0);
        GVShapePaletteInterface::installProvider([this](const GVDocumentInterface *) { return &palette; });
    }
    ~ToolFixture() { GVShapePaletteInterface::installProvider(nullptr); }
    std::shared_ptr<GVBezierShape> onlyBezierShape() const {
        if (layer->graphicCount() != 1) return nullptr;
        return std::dynamic_pointer_cast<GVBezierShape>(layer->firstGraphic());
    }
};
