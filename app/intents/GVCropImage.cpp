/*
 * Turns a position, a size and a canvas into a crop rectangle and applies it to each opened
 * document. perform asks cropRectForCanvas anew for each document, because the result depends on
 * that canvas's size. The nine anchors go through GVAnchoredOrigin, while custom and unset
 * positions are worked out in cropRectForCanvas itself.
 */
#include "intents/GVCropImage.h"

#include "document/GVDocument.h"

#include <cmath>

const GVAppEnum<GVCropPositionTypeAppEnum, 10> &GVCropPositionTypes() {
    using P = GVCropPositionTypeAppEnum;
    static const GVAppEnum<P, 10> table{"Position Location",
                                        {{{P::center, "center", "Center"},
                                          {P::topLeft, "topLeft", "Top Left"},
                                          {P::topRight, "topRight", "Top Right"},
                                          {P::bottomLeft, "bottomLeft", "Bottom Left"},
                                          {P::bottomRight, "bottomRight", "Bottom Right"},
                                          {P::centerLeft, "centerLeft", "Center Left"},
                                          {P::centerTop, "centerTop", "Top Center"},
                                          {P::centerRight, "centerRight", "Center Right"},
                                          {P::centerBottom, "centerBottom", "Bottom Center"},
                                          {P::custom, "custom", "Custom"}}}};
    return table;
}

QPointF GVAnchoredOrigin(GVCropPositionTypeAppEnum position, double cw, double ch, double w, double h,
                         double x, double y) {
    using P = GVCropPositionTypeAppEnum;
    // Floor keeps the origin whole and rounds towards the lower left: a width of 400 gives 0 on a
    // canvas of 401, but -1 on one of 399.
    const double midX = std::floor((cw - w) * 0.5);
    const double midY = std::floor((ch - h) * 0.5);
    switch (position) {
    case P::center:
        return {midX, midY};
    case P::topLeft:
        // With y up, the top anchors take the larger y: a height of 100 on a canvas of 300 starts
        // at 200.
        return {0, ch - h};
    case P::topRight:
        return {cw - w, ch - h};
    case P::bottomLeft:
        return {0, 0};
    case P::bottomRight:
        return {cw - w, 0};
    case P::centerLeft:
        return {0, midY};
    case P::centerTop:
        return {midX, ch - h};
    case P::centerRight:
        return {cw - w, midY};
    case P::centerBottom:
        return {midX, 0};
    case P::custom:
        break;
    }
    return {x, y};
}

QRectF GVCropImage::cropRectForCanvas(QSizeF canvas) const {
    const double x = double(inputX), y = double(inputY), w = double(inputWidth), h = double(inputHeight);
    if (!inputPosition) return QRectF(x, y, w, h);
    if (*inputPosition != GVCropPositionTypeAppEnum::custom)
        return QRectF(GVAnchoredOrigin(*inputPosition, canvas.width(), canvas.height(), w, h, x, y),
                      QSizeF(w, h));
    // On a canvas 800 wide, a width of 0 gives 800 and a width of -100 gives 900.
    double width = w >= 1 ? w : canvas.width() - w;
    // Keeps the right edge where the width alone would put it from zero: x -20 with width 400
    // becomes 420 wide and still ends at 400. An x of 0 adds nothing.
    if (x < 1) width += -x;
    double height = h >= 1 ? h : canvas.height() - h;
    if (y < 1) height += -y;
    return QRectF(x, y, width, height);
}

GVIntentResult GVCropImage::perform() {
    GVIntentOpenEachFile(inputImages, [&](GVDocument &document) {
        document.cropToRect(cropRectForCanvas(document.canvasBounds().size()));
        GVIntentSaveDocument(document);
    });
    return GVIntentResult::success(inputImages);
}
