#pragma once

#include "intents/GVIntentFrame.h"

#include <QRectF>
#include <QStringList>
#include <optional>

// Where a rectangle goes on a canvas: nine anchors, or explicit coordinates.
enum class GVCropPositionTypeAppEnum {
    center,
    topLeft,
    topRight,
    bottomLeft,
    bottomRight,
    centerLeft,
    centerTop,
    centerRight,
    centerBottom,
    custom
};
const GVAppEnum<GVCropPositionTypeAppEnum, 10> &GVCropPositionTypes();
// The lower-left corner (canvas coordinates, y up) of a w × h rectangle on a canvas of cw × ch at an
// anchor: centred sides take floor(half the difference), nothing is clamped (a larger rectangle
// overhangs with negative coordinates). Custom gives (x, y).
QPointF GVAnchoredOrigin(GVCropPositionTypeAppEnum position, double cw, double ch, double w, double h,
                         double x, double y);

// "Crop Image": every image cropped to a rectangle of the size at the position, and saved.
class GVCropImage {
public:
    static inline const QString title = QStringLiteral("Crop Image");
    static inline const QString intentClassName = QStringLiteral("GVCropImageIntent");

    QStringList inputImages;
    std::optional<GVCropPositionTypeAppEnum> inputPosition = GVCropPositionTypeAppEnum::center;
    qint64 inputX = 0;
    qint64 inputY = 0;
    qint64 inputWidth = 400;
    qint64 inputHeight = 400;

    // The rectangle for a canvas of that size. For custom, a width or height below 1 counts from the
    // canvas's (0 the whole side, a negative one the side plus its magnitude), and an X or Y below 1
    // widens it by its magnitude; no position takes (X, Y, W, H) as they are.
    QRectF cropRectForCanvas(QSizeF canvas) const;
    // Never fails: a rectangle below one pixel is refused by the document, which is saved unchanged.
    GVIntentResult perform();
};
