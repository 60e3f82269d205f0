// The arrange commands that add to the picture rather than move graphics: guides through the centres
// of the selected graphics, and a border rectangle around the canvas at the back of the layer.

#include "graphics/GVShapeLayer.h"

#include "document/GVCanvasGuide.h"
#include "document/GVDocument.h"
#include "graphics/GVBoxedShape.h"
#include "layers/GVDocumentInterface.h"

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
    // One pixel in from the lower-left corner and one narrower and lower: flush with the top and right.
    border->setBounds(QRectF(canvas.x() + 1, canvas.y() + 1, canvas.width() - 1, canvas.height() - 1));
    border->setDrawsFill(false);
    insertGraphic(border, 0);
    clearSelection();
    selectGraphic(border);
    // The step takes the name sending to the back gives it.
    sendToBack();
    clearSelection();
}
