// The arrange commands that add to the picture rather than move graphics: guides through the centres
// of the selected graphics, and a border rectangle around the canvas at the back of the layer.

#include "graphics/GVShapeLayer.h"

#include "document/GVCanvasGuide.h"
#include "document/GVDocument.h"
#include "graphics/GVBoxedShape.h"
#include "graphics/GVMockGraphic.h"
#include "graphics/GVShapePaletteInterface.h"
#include "layers/GVDocumentInterface.h"

#include <algorithm>
#include <cmath>

void GVShapeLayer::addRulersAtShapeMidpoints() {
    auto *document = dynamic_cast<GVDocument *>(this->document().get());
    if (!document) return;
    for (const GVGraphicPtr &graphic : selectedGraphics()) {
        const QRectF bounds = graphic->bounds();
        document->addGuideAtLocation(std::llround(bounds.x() + bounds.width() * 0.5), true);
        document->addGuideAtLocation(std::llround(bounds.y() + bounds.height() * 0.5), false);
    }
}

void GVShapeLayer::applyBorderAroundCanvas() {
    if (checkIfLockedAndStopIfUnlockDeclined()) return;
    const auto document = this->document();
    if (!document) return;
    const QRectF canvas = document->canvasBounds();
    auto border = std::make_shared<GVRectangle>();
    // A rectangle of the default style draws no stroke, and without its fill nothing at all: the
    // border takes the tool palette's stroke (black, 1 wide, without a palette) and is always stroked.
    cg::Color stroke = cg::Color::rgb(0, 0, 0);
    double width = 1;
    if (GVShapePaletteInterface *palette = GVShapePaletteInterface::forDocument(document.get()))
        if (const auto &placeholder = palette->placeholderGraphic()) {
            stroke = placeholder->strokeColor();
            width = std::max(1.0, placeholder->strokeWidth());
        }
    // One pixel in from the lower-left corner and one narrower and lower: flush with the top and right.
    border->setBounds(QRectF(canvas.x() + 1, canvas.y() + 1, canvas.width() - 1, canvas.height() - 1));
    border->setDrawsFill(false);
    border->setStrokeColor(stroke);
    border->setStrokeWidth(width);
    border->setDrawsStroke(true);
    insertGraphic(border, 0);
    clearSelection();
    selectGraphic(border);
    // The step takes the name sending to the back gives it.
    sendToBack();
    clearSelection();
}
