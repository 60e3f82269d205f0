#pragma once

#include "cg/Color.h"
#include "graphics/GVGraphic.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class GVDocumentInterface;
class GVGradientConfig;
class GVLayer;
class GVMockGraphic;

// What the shape layer asks of a document's tool palette: the selected tool, the placeholder graphic
// whose style new graphics take, the graphics that listen to the colour wells, the colours, the
// gradient palette's configuration and the shape-layer commands. The window's tool palette controller
// implements it, and the window installs the provider that answers a document's palette; without one
// (tests, no window) the layer behaves as without a palette. Main thread.
class GVShapePaletteInterface {
public:
    virtual ~GVShapePaletteInterface() = default;

    // ---- Tools ----
    virtual qint64 selectedToolTag() const = 0;
    virtual void setSelectedToolTag(qint64 tag) = 0;
    // The class name of the graphic the selected shape tool makes ("Rectangle", "Circle" …).
    virtual QString currentGraphicClass() const = 0;

    // ---- Graphics ----
    virtual const std::shared_ptr<GVMockGraphic> &placeholderGraphic() const = 0;
    virtual const std::vector<GVGraphicPtr> &listeningGraphics() const = 0;
    virtual GVGraphicPtr selectedGraphic() const = 0;
    virtual void setSelectedGraphic(const GVGraphicPtr &graphic) = 0;
    virtual void registerShapeChangeGraphic(const GVGraphicPtr &graphic) = 0;
    virtual void unregisterShapeChangeGraphic(const GVGraphicPtr &graphic) = 0;
    // The shape palette's fields follow the selection (its graphic, its bounds).
    virtual void updateShapeSelectionInfo() = 0;
    virtual void updateShapeSelectionBounds() = 0;
    virtual void toggleShapeProcessorPalette() = 0;

    // ---- Colours ----
    virtual cg::Color fillColor() const = 0;
    virtual cg::Color strokeColor() const = 0;
    virtual void setFillColor(const cg::Color &color, bool shouldApplyToSelectedGraphics) = 0;
    virtual void setStrokeColor(const cg::Color &color, bool shouldApplyToSelectedGraphics) = 0;
    virtual void setActiveColor(const cg::Color &color) = 0;
    // The gradient palette's gradient (a copy); none without the palette.
    virtual std::shared_ptr<GVGradientConfig> gradientPaletteConfiguration() const = 0;

    // ---- Shape-layer commands of the window ----
    virtual std::shared_ptr<GVLayer> addShapeLayer() = 0;
    virtual void rasterizeShapeLayer() = 0;

    // The palette of the document's window; none without a provider or a window.
    static GVShapePaletteInterface *forDocument(const GVDocumentInterface *document);
    using Provider = std::function<GVShapePaletteInterface *(const GVDocumentInterface *document)>;
    static void installProvider(Provider provider);
};
